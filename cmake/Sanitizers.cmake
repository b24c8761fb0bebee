# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer;
# a second build runs the threaded tests under ThreadSanitizer; a third
# (clang only) builds the fuzz targets with libFuzzer.
option(UPDATETOOL_TSAN "Build with ThreadSanitizer (not together with UPDATETOOL_SANITIZE)" OFF)
if(UPDATETOOL_SANITIZE AND UPDATETOOL_TSAN)
  message(FATAL_ERROR "UPDATETOOL_SANITIZE and UPDATETOOL_TSAN cannot be combined")
endif()
if(UPDATETOOL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(UPDATETOOL_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# Both sanitizer builds compile at -O1 with line tables only (given after the
# build type's flags, so they win): the sanitizers' advice, and half the CPU
# time of -O2 with full debug information, while reports still name file and line.
if(UPDATETOOL_SANITIZE OR UPDATETOOL_TSAN)
  add_compile_options(-O1 -g1)
endif()

# The fuzz build instruments every library for coverage; only the fuzz targets
# link the fuzzing engine (fuzz/CMakeLists.txt).
option(UPDATETOOL_FUZZ "Build the fuzz targets (clang, libFuzzer + ASan + UBSan)" OFF)
if(UPDATETOOL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "UPDATETOOL_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  if(UPDATETOOL_SANITIZE OR UPDATETOOL_TSAN)
    message(FATAL_ERROR "UPDATETOOL_FUZZ brings its own sanitizers")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
