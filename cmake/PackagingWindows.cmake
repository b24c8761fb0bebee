# The Windows package (CPack ZIP): cmake --build B (or --target UpdateTool
# UpdateTool-R05), then cmake --build B --target package. One folder with both
# program files, a README for owners, the licence and the changelog. As in the
# Debian package the program files go in as the build left them: their payload
# sits behind the program image, and stripping would cut it off.
set(pkg "${CMAKE_SOURCE_DIR}/packaging")

install(PROGRAMS "$<TARGET_FILE:UpdateTool>" "$<TARGET_FILE:UpdateTool-R05>" DESTINATION .)

# Texts with Windows line ends, so that any editor shows them right.
set(text_dir "${CMAKE_BINARY_DIR}/packaging")
foreach(pair "windows/README-Windows.txt;README.txt" "copyright;LICENSE.txt" "changelog;CHANGELOG.txt")
  list(GET pair 0 source)
  list(GET pair 1 target)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pkg}/${source}")
  file(READ "${pkg}/${source}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE "${text_dir}/${target}" "${text}")
  install(FILES "${text_dir}/${target}" DESTINATION .)
endforeach()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME UpdateTool)
set(CPACK_PACKAGE_VENDOR "The UpdateTool project")
# A program built with the development keys must not pass for a release.
if(UPDATETOOL_DEVELOPMENT_KEYS)
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}+devkeys")
else()
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
endif()
set(UPDATETOOL_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}" CACHE INTERNAL "")
set(CPACK_PACKAGE_FILE_NAME "UpdateTool-${CPACK_PACKAGE_VERSION}-windows-x64")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES OFF)
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
include(CPack)
