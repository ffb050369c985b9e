# kit_man_page(target page [LANGUAGE lang]): the program's manual page (in
# English, or in the language given), recorded on its target (property
# KIT_MAN_PAGE, or KIT_MAN_PAGE_<lang>, for the tests) and, except on
# Windows, installed compressed as Linux systems keep them: man1/<target>.1.gz,
# or <lang>/man1/<target>.1.gz, where `man -L <lang>` finds it.
function(kit_man_page target page)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "LANGUAGE" "")
  if(ARG_LANGUAGE)
    set(section ${ARG_LANGUAGE}/man1)
    set(property KIT_MAN_PAGE_${ARG_LANGUAGE})
    set(suffix _${ARG_LANGUAGE})
  else()
    set(section man1)
    set(property KIT_MAN_PAGE)
    set(suffix "")
  endif()
  set_property(TARGET ${target} PROPERTY ${property} ${page})
  if(WIN32)
    return()
  endif()
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${section}/${target}.1.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${section}
    COMMAND gzip -9n -c ${page} > ${compressed}
    DEPENDS ${page} VERBATIM)
  add_custom_target(${target}_man_page${suffix} ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/${section})
endfunction()
