# kit_program(target): what every shipped program gets besides its sources:
# the kit's warnings, and the C++ run-time linked into the program itself
# (libstdc++ and libgcc), as the Windows programs have it: a run on a small
# file then costs about what a bare process costs, without the dynamic
# loader's look-ups of the shared C++ library's symbols at every start.
function(kit_program target)
  kit_warnings(${target})
  if(NOT WIN32 AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endfunction()
