# Header-only libraries of the build machine, for a cross build: Debian
# packages them for the machine only, and they build for any target. The
# target gets a folder of the build tree that holds just their headers (a
# link), never the machine's /usr/include, whose C library headers would
# shadow the target's. find_package() then finds them as usual.
include_guard(GLOBAL)

set(cross_packages "${CMAKE_BINARY_DIR}/cross-packages")

# nlohmann_json (the terminal's JSON lines).
find_path(NLOHMANN_JSON_HOST_INCLUDE nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
find_file(NLOHMANN_JSON_HOST_VERSION_FILE nlohmann_jsonConfigVersion.cmake
          PATHS /usr/share/cmake/nlohmann_json /usr/lib/cmake/nlohmann_json NO_CMAKE_FIND_ROOT_PATH)
if(NOT NLOHMANN_JSON_HOST_INCLUDE OR NOT NLOHMANN_JSON_HOST_VERSION_FILE)
  message(FATAL_ERROR "nlohmann_json not found on the build machine (Debian: nlohmann-json3-dev)")
endif()
file(MAKE_DIRECTORY "${cross_packages}/include" "${cross_packages}/nlohmann_json")
file(CREATE_LINK "${NLOHMANN_JSON_HOST_INCLUDE}/nlohmann" "${cross_packages}/include/nlohmann" SYMBOLIC)
configure_file("${NLOHMANN_JSON_HOST_VERSION_FILE}" "${cross_packages}/nlohmann_json/nlohmann_jsonConfigVersion.cmake"
               COPYONLY)
file(WRITE "${cross_packages}/nlohmann_json/nlohmann_jsonConfig.cmake"
  "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
  "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
  "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
  "    INTERFACE_INCLUDE_DIRECTORIES \"${cross_packages}/include\")\n"
  "endif()\n")
set(nlohmann_json_DIR "${cross_packages}/nlohmann_json" CACHE PATH "nlohmann_json for the target" FORCE)
