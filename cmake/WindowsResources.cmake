# updatetool_windows_resources(<target> VERSION <major.minor> DESCRIPTION <text>)
#
# Gives a Windows program file its version information and its application
# manifest (app/windows/): the version as the file's properties show it, and a
# manifest that runs it with the rights of the user who starts it.
include_guard(GLOBAL)

function(updatetool_windows_resources target)
  cmake_parse_arguments(R "" "VERSION;DESCRIPTION" "" ${ARGN})
  if(NOT R_VERSION MATCHES "^([0-9]+)\\.([0-9]+)$")
    message(FATAL_ERROR "updatetool_windows_resources: VERSION must be major.minor, not '${R_VERSION}'")
  endif()
  # "1.03" is version 1.3 to Windows: numbers, not digits.
  math(EXPR major "${CMAKE_MATCH_1}")
  math(EXPR minor "${CMAKE_MATCH_2}")
  set(RC_VERSION "${R_VERSION}")
  set(RC_VERSION_COMMAS "${major},${minor},0,0")
  set(RC_VERSION_DOTS "${major}.${minor}.0.0")
  set(RC_NAME "${target}")
  set(RC_ASSEMBLY "UpdateTool.${target}")
  set(RC_DESCRIPTION "${R_DESCRIPTION}")
  set(RC_PRODUCT "UpdateTool")
  set(RC_COMPANY "The UpdateTool project")
  set(RC_COPYRIGHT "The UpdateTool project")
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/${target}-resources")
  set(RC_MANIFEST "${dir}/${target}.manifest")
  configure_file("${CMAKE_SOURCE_DIR}/app/windows/program.manifest.in" "${RC_MANIFEST}" @ONLY)
  configure_file("${CMAKE_SOURCE_DIR}/app/windows/program.rc.in" "${dir}/${target}.rc" @ONLY)
  # The manifest is read by the resource compiler: a change must rebuild it.
  set_source_files_properties("${dir}/${target}.rc" PROPERTIES OBJECT_DEPENDS "${RC_MANIFEST}")
  target_sources(${target} PRIVATE "${dir}/${target}.rc")
endfunction()
