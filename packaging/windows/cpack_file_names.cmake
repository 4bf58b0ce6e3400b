# Read by cpack for each generator in turn.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "ZiroviVizur-${CPACK_PACKAGE_VERSION}-win32-setup")
else()
  set(CPACK_PACKAGE_FILE_NAME "ZiroviVizur-${CPACK_PACKAGE_VERSION}-win32")
endif()
