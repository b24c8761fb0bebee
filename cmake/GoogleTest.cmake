# GoogleTest for the test programs: the targets GTest::gtest, GTest::gmock,
# GTest::gtest_main and the module GoogleTest (gtest_discover_tests). Natively
# Debian's packaged libraries; a cross build compiles them for its target from
# Debian's sources (package googletest), since no library for the target is
# packaged. gtest_discover_tests runs the test programs through the toolchain's
# emulator (Wine for Windows).
include_guard(GLOBAL)

if(CMAKE_CROSSCOMPILING)
  set(UPDATETOOL_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for a cross build")
  if(NOT EXISTS "${UPDATETOOL_GOOGLETEST_SOURCE}/CMakeLists.txt")
    message(FATAL_ERROR "No GoogleTest sources in ${UPDATETOOL_GOOGLETEST_SOURCE} (Debian: googletest)")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  # SYSTEM: its headers are not the project's, so they bring no warnings.
  add_subdirectory("${UPDATETOOL_GOOGLETEST_SOURCE}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
  foreach(library gtest gtest_main gmock gmock_main)
    if(NOT TARGET GTest::${library})
      add_library(GTest::${library} ALIAS ${library})
    endif()
  endforeach()
else()
  find_package(GTest REQUIRED)
endif()
include(GoogleTest)

# A cross build whose programs run under Wine makes its prefix once, before the
# first test program runs (wineboot, a few seconds): programs started side by
# side in a prefix not yet made would each try to make it. Test programs depend
# on the target wine_prefix. The prefix's COM1 to COM12 are fixed paths in
# UPDATETOOL_WINE_PORTS (cmake/make_wine_prefix.cmake).
if(CMAKE_CROSSCOMPILING AND UPDATETOOL_WINE64 AND NOT TARGET wine_prefix)
  set(UPDATETOOL_WINE_PORTS "${CMAKE_BINARY_DIR}/wine-ports" CACHE PATH
      "Folder of the paths the Wine prefix's COM1 to COM12 stand for")
  set(stamp "${UPDATETOOL_WINEPREFIX}/updatetool-prefix.stamp")
  string(JOIN " " wine_command ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_custom_command(OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} "-DWINE=${wine_command}" "-DPREFIX=${UPDATETOOL_WINEPREFIX}"
            "-DPORTS=${UPDATETOOL_WINE_PORTS}" "-DSTAMP=${stamp}"
            -P "${CMAKE_CURRENT_LIST_DIR}/make_wine_prefix.cmake"
    DEPENDS "${CMAKE_CURRENT_LIST_DIR}/make_wine_prefix.cmake"
    COMMENT "Making the Wine prefix ${UPDATETOOL_WINEPREFIX}"
    VERBATIM)
  add_custom_target(wine_prefix DEPENDS "${stamp}")
endif()
