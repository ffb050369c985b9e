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
