# kit_warnings(target): the kit's warnings, switched on per target. CI turns
# them into errors with CMAKE_COMPILE_WARNING_AS_ERROR (the "ci" preset).
function(kit_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4)
    return()
  endif()
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
    -Wcast-qual -Wformat=2 -Wundef -Wold-style-cast)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wuseless-cast)
  endif()
endfunction()
