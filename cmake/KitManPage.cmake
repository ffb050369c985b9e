# kit_man_page(target page): the program's manual page, recorded on its
# target (property KIT_MAN_PAGE, for the tests) and, except on Windows,
# installed compressed as Linux systems keep them.
function(kit_man_page target page)
  set_property(TARGET ${target} PROPERTY KIT_MAN_PAGE ${page})
  if(WIN32)
    return()
  endif()
  get_filename_component(name ${page} NAME)
  set(compressed ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz)
  add_custom_command(OUTPUT ${compressed}
    COMMAND gzip -9n -c ${page} > ${compressed}
    DEPENDS ${page} VERBATIM)
  add_custom_target(${target}_man_page ALL DEPENDS ${compressed})
  install(FILES ${compressed} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
