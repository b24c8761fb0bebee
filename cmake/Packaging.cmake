# The Debian package (CPack DEB): cmake --build B --target UpdateTool, then
# cmake --build B --target package. The package target does not build "all"
# first: a test build carries every test program, and only UpdateTool goes
# into the package.
include(GNUInstallDirs)

set(pkg "${CMAKE_SOURCE_DIR}/packaging")
set(doc_dir "${CMAKE_INSTALL_DATADIR}/doc/updatetool")

# The program file as the build left it, payload appended. install(PROGRAMS)
# copies it unchanged: install(TARGETS) could strip it or rewrite its RPATH,
# and either would cut off the payload behind the ELF image.
install(PROGRAMS "$<TARGET_FILE:UpdateTool>" DESTINATION "${CMAKE_INSTALL_BINDIR}")

install(FILES "${pkg}/updatetool.desktop" DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
# What software centres list: the AppStream metainfo, named by its component id.
install(FILES "${pkg}/invalid.example.updatetool.metainfo.xml" DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
install(FILES "${pkg}/icons/updatetool.svg" DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps")
foreach(size 48 128)
  install(FILES "${pkg}/icons/updatetool-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps" RENAME updatetool.png)
endforeach()

# Manual page and changelog compressed as Debian wants them: gzip -9n (no
# name or time stamp inside, so the package is reproducible). Made when the
# build is configured, so that the package target needs no build step of its own.
set(gz_dir "${CMAKE_BINARY_DIR}/packaging")
file(MAKE_DIRECTORY "${gz_dir}")
foreach(source UpdateTool.1 changelog)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${pkg}/${source}")
  execute_process(COMMAND gzip -9n -c "${pkg}/${source}" OUTPUT_FILE "${gz_dir}/${source}.gz"
                  RESULT_VARIABLE gz_result)
  if(NOT gz_result EQUAL 0)
    message(FATAL_ERROR "gzip failed on packaging/${source}")
  endif()
endforeach()
install(FILES "${gz_dir}/UpdateTool.1.gz" DESTINATION "${CMAKE_INSTALL_MANDIR}/man1")
install(FILES "${gz_dir}/changelog.gz" "${pkg}/copyright" "${pkg}/README.Debian"
        DESTINATION "${doc_dir}")
install(FILES "${CMAKE_SOURCE_DIR}/scripts/bench-example.sh" DESTINATION "${doc_dir}/examples")
install(FILES "${pkg}/lintian-overrides" DESTINATION "${CMAKE_INSTALL_DATADIR}/lintian/overrides"
        RENAME updatetool)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME updatetool)
# A package of a program built with the development keys (keys/, whose signing
# half is public) must not pass for a release: its version and description say so.
if(UPDATETOOL_DEVELOPMENT_KEYS)
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}+devkeys")
  set(devkeys_note "
.
This build carries the development key set of the source tree, whose
signing half is public: it accepts any software signed with it. It is for
development and tests only, never for release.")
else()
  set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
  set(devkeys_note "")
endif()
# What the package test expects, whatever folder it checks.
set(UPDATETOOL_PACKAGE_VERSION "${CPACK_PACKAGE_VERSION}" CACHE INTERNAL "")
set(CPACK_PACKAGE_VENDOR "The UpdateTool project")
set(CPACK_PACKAGE_CONTACT "UpdateTool maintainers <updatetool@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "software updater for R10, R11, R12 and R12X phones")
# CPack puts the summary above it and indents the lines.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "UpdateTool writes new software into a phone connected to a serial port
by a data cable. The software travels inside the program file, encrypted
and signed. A window guides the owner through the update; a terminal
front end (UpdateTool --cli) serves scripts and service benches with
several phones at once.${devkeys_note}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries are found by shlibdeps; Qt's Wayland platform plugin is loaded
# at run time, so the window runs natively on a Wayland desktop only with it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-wayland")
# The folders CPack lists must be the system's usual 0755 ones.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_STRIP_FILES OFF)
set(CMAKE_SKIP_PACKAGE_ALL_DEPENDENCY ON)
include(CPack)
