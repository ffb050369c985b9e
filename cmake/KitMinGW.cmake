# What building for Windows with mingw-w64 needs, in one place: the resource
# compiler for pelmora's version resource, static linking (no mingw DLL has to
# sit beside the programs), and the prefix that turns this build tree's
# absolute paths into paths a Windows program sees (under wine, the Unix root
# is drive Z:).
set(KIT_HOST_PATH_PREFIX "")
if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
  set(KIT_HOST_PATH_PREFIX "Z:")
endif()

if(MINGW)
  enable_language(RC)
  add_link_options(-static -static-libgcc -static-libstdc++)
endif()

# kit_windows_text(SOURCE DESTINATION [BOM]): installs a Markdown text of the
# source tree into the ZIP as Notepad opens it: CR LF line ends, with BOM a
# UTF-8 byte-order mark first (the Japanese texts), and every link to a file
# that the ZIP does not hold made plain text (the development and design
# guides) or pointed at the file it holds instead (LICENSE is LICENSE.txt).
function(kit_windows_text source destination)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "BOM" "" "")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  file(READ ${CMAKE_SOURCE_DIR}/${source} text)
  string(REGEX REPLACE "\\[([^]]*)\\]\\(([./]*)(docs/)?(development|design)\\.md\\)" "\\1" text
                       "${text}")
  string(REGEX REPLACE "\\]\\(([./]*)LICENSE\\)" "](\\1LICENSE.txt)" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  if(ARG_BOM)
    string(ASCII 239 187 191 bom)  # EF BB BF, written as bytes below
    set(text "${bom}${text}")
  endif()
  set(copy ${CMAKE_BINARY_DIR}/windows-texts/${source})
  file(WRITE ${copy} "${text}")
  install(FILES ${copy} DESTINATION ${destination})
endfunction()
