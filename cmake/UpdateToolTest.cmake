# add_updatetool_test(NAME SOURCES... [LIBS libs...])
# One executable per area; gtest_discover_tests runs every test case in a
# process of its own, so the library's process-wide state starts zeroed.
# Under Wine the program waits for the build tree's Wine prefix, its cases
# are listed when ctest starts (the build never runs Wine), and they share the
# fixture wine, whose clean-up stops the prefix's Wine server once they have
# run. Used by the project's tests/ and by builds of a part alone.
include_guard(GLOBAL)
include("${CMAKE_CURRENT_LIST_DIR}/GoogleTest.cmake")
get_filename_component(UPDATETOOL_TEST_SOURCE_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

if(TARGET wine_prefix)
  # The prefix's Wine server and Wine's own service processes, started before
  # the first test and kept until the last (-p), writing to a log of their
  # own. The server keeps the standard handles of the programs it ran, and the
  # service processes inherit those of the program that started them: started
  # by a test program, either would hold that test's output open, and ctest
  # would wait for it as long as they live. A server left over from an
  # interrupted run is ended first.
  string(JOIN " " wine_command ${CMAKE_CROSSCOMPILING_EMULATOR})
  add_test(NAME wine.start COMMAND sh -c
           "exec </dev/null >>'${CMAKE_BINARY_DIR}/wineserver.log' 2>&1; export WINEPREFIX='${UPDATETOOL_WINEPREFIX}'; wineserver -k; wineserver -w; wineserver -p && ${wine_command} wineboot")
  set_tests_properties(wine.start PROPERTIES FIXTURES_SETUP wine)
  # -k fails when the server has already ended by itself; -w waits until it has.
  add_test(NAME wine.stop COMMAND env "WINEPREFIX=${UPDATETOOL_WINEPREFIX}"
                                  sh -c "wineserver -k 2>/dev/null; wineserver -w")
  set_tests_properties(wine.stop PROPERTIES FIXTURES_CLEANUP wine)
endif()

function(add_updatetool_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main
                        updatetool_warnings)
  target_include_directories(${name} PRIVATE ${UPDATETOOL_TEST_SOURCE_ROOT} ${UPDATETOOL_TEST_SOURCE_ROOT}/tests)
  set(properties ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0")
  set(discovery "")
  if(TARGET wine_prefix)
    add_dependencies(${name} wine_prefix)
    list(APPEND properties FIXTURES_REQUIRED wine)
    set(discovery DISCOVERY_MODE PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 ${discovery} PROPERTIES ${properties} TEST_PREFIX "${name}.")
endfunction()
