# Cross-building for 32-bit Windows (i686) with mingw-w64.
set(KIT_MINGW_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
