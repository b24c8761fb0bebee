# The test build runs under AddressSanitizer and UndefinedBehaviorSanitizer;
# a second build runs the threaded tests under ThreadSanitizer.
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
