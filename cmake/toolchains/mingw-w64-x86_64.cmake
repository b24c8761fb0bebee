# Cross build for 64-bit Windows with MinGW-w64 on Debian. The posix-threads
# compiler (g++-mingw-w64-x86-64-posix), so that std::thread and std::mutex
# work; programs linked statically, so that they need nothing beside Windows'
# own DLLs; the programs the build and the tests run go through Wine (wine64),
# in a Wine prefix of the build tree's own:
#
#   cmake -S . -B build/windows -G Ninja --toolchain cmake/toolchains/mingw-w64-x86_64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triple}-windres)

# Headers, libraries and packages of the target only; programs of the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The C and C++ run-times and winpthread inside the program file.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine without a display, and without the Mono and Gecko installers it would
# otherwise offer when it makes the prefix. Debian keeps wine64 out of PATH.
find_program(UPDATETOOL_WINE64 NAMES wine64 PATHS /usr/lib/wine)
set(UPDATETOOL_WINEPREFIX "${CMAKE_BINARY_DIR}/wine" CACHE PATH "Wine prefix the build's programs run in")
if(UPDATETOOL_WINE64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      env "WINEPREFIX=${UPDATETOOL_WINEPREFIX}" WINEDEBUG=-all "WINEDLLOVERRIDES=mscoree,mshtml="
      "${UPDATETOOL_WINE64}")
endif()
