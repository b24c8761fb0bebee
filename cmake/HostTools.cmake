# The programs a cross build runs while it builds (and, for its whole-program
# tests, beside the programs it makes) come from a build of the same sources
# for the build machine: a Linux build of its own in <build>/host-tools,
# configured here and built by the target host_tools before anything uses it.
# Each program is an imported executable under its usual name, so the rules
# that run it ($<TARGET_FILE:xbitool>, add_dependencies(... mkpayload)) read
# the same in both builds.
#
#   UPDATETOOL_HOST_TOOLS_DIR   where the host build lives
#   UPDATETOOL_HOST_PROGRAMS    more host programs, as name and place pairs
#   UPDATETOOL_HOST_CONFIGURE_ARGUMENTS  more settings of the host build
#                               (both set before including this file)
include_guard(GLOBAL)

set(UPDATETOOL_HOST_TOOLS_DIR "${CMAKE_BINARY_DIR}/host-tools" CACHE PATH
    "Build of the build-time tools for the build machine")

# name -> place in the host build. draw_pictures draws the window's pictures
# with the build machine's Qt.
set(host_tool_places
  derive_short_tables texts/derive_short_tables
  draw_pictures resources/pictures/draw_pictures
  xbitool tools/xbitool/xbitool
  mkpayload tools/mkpayload/mkpayload
  ${UPDATETOOL_HOST_PROGRAMS})

# Warnings stay warnings here: these sources are held to -Werror by the Linux
# builds, at their flags, while GCC 12's optimiser reports array bounds in the
# simulator's vectors at -O2 and above that are not there.
set(host_configure_arguments
  -DCMAKE_BUILD_TYPE=Release
  "-DCMAKE_CXX_FLAGS_RELEASE=-O2 -DNDEBUG"
  -DUPDATETOOL_TESTS=OFF
  -DUPDATETOOL_BENCH=OFF
  -DUPDATETOOL_HARDEN=OFF
  -DUPDATETOOL_WERROR=OFF
  # The pictures need the build machine's Qt (a host build made before they did had it switched off).
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=OFF
  "-DUPDATETOOL_KEY_DIR=${UPDATETOOL_KEY_DIR}"
  ${UPDATETOOL_HOST_CONFIGURE_ARGUMENTS})

message(STATUS "Configuring the build machine's tools in ${UPDATETOOL_HOST_TOOLS_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${CMAKE_SOURCE_DIR}" -B "${UPDATETOOL_HOST_TOOLS_DIR}" -G Ninja
          ${host_configure_arguments}
  RESULT_VARIABLE host_result
  OUTPUT_VARIABLE host_output
  ERROR_VARIABLE host_output)
if(NOT host_result EQUAL 0)
  message(FATAL_ERROR "The host tools' build could not be configured:\n${host_output}")
endif()

set(host_targets "")
set(host_files "")
list(LENGTH host_tool_places place_count)
math(EXPR last "${place_count} - 1")
foreach(i RANGE 0 ${last} 2)
  math(EXPR j "${i} + 1")
  list(GET host_tool_places ${i} name)
  list(GET host_tool_places ${j} place)
  set(file "${UPDATETOOL_HOST_TOOLS_DIR}/${place}")
  list(APPEND host_targets ${name})
  list(APPEND host_files "${file}")
  add_executable(${name} IMPORTED GLOBAL)
  # A host program runs as it is, never through the cross build's emulator.
  set_target_properties(${name} PROPERTIES IMPORTED_LOCATION "${file}" CROSSCOMPILING_EMULATOR "")
endforeach()

# One build of them all (the host build's own Ninja runs its steps in
# parallel); it runs every time and costs nothing when they are up to date.
add_custom_target(host_tools
  COMMAND ${CMAKE_COMMAND} --build "${UPDATETOOL_HOST_TOOLS_DIR}" --target ${host_targets}
  BYPRODUCTS ${host_files}
  COMMENT "Building the build machine's tools"
  VERBATIM)
foreach(name IN LISTS host_targets)
  add_dependencies(${name} host_tools)
endforeach()
