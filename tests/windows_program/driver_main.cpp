// The whole-program tests of the Windows program files: a Linux program that
// plays the phones and starts the programs under Wine.
//
//   windows_program_tests --settings=FILE [gtest options]
//
// FILE is written by the Windows build (tests/windows_program/CMakeLists.txt).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "wine_prefix.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  std::string settingsPath;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument.rfind("--settings=", 0) == 0) settingsPath = argument.substr(11);
  }
  // Listing the tests needs no settings.
  if (!settingsPath.empty()) {
    winetest::Settings settings;
    std::string error;
    if (!winetest::ReadSettings(settingsPath, &settings, &error)) {
      std::fprintf(stderr, "windows_program_tests: %s\n", error.c_str());
      return 2;
    }
    winetest::SetTheSettings(settings);
  } else if (!::testing::GTEST_FLAG(list_tests)) {
    std::fputs("usage: windows_program_tests --settings=FILE [gtest options]\n", stderr);
    return 2;
  }
  // The programs run as an owner's console program would: no display, and
  // the COM ports from the system's table, never from a table file.
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("UPDATETOOL_SERIALCOMM");
  return RUN_ALL_TESTS();
}
