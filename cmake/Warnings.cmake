# Warnings are taken seriously: every target of the project gets this set.
add_library(updatetool_warnings INTERFACE)
target_compile_options(updatetool_warnings INTERFACE
  -Wall -Wextra -Wshadow -Wformat=2 -Wformat-security -Werror=format-security
  -Wnon-virtual-dtor -Wcast-align -Wnull-dereference -Wimplicit-fallthrough)

# CI turns them into errors, so a new warning stops the run instead of
# scrolling past; a local build keeps going.
option(UPDATETOOL_WERROR "Treat warnings in the project's own files as errors" OFF)
if(UPDATETOOL_WERROR)
  target_compile_options(updatetool_warnings INTERFACE -Werror)
endif()
