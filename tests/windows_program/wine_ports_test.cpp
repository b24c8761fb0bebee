// The prefix's COM ports as a Windows program sees them, checked with a small
// program of our own (port_probe.exe) before any program file relies on them:
// when this fails, the whole-program tests fail for the harness's sake.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "windows_program_fixture.h"

namespace winetest {
namespace {

class WinePorts : public WindowsProgram {};

TEST_F(WinePorts, ListsTheTwelvePortsInTheSystemTableAndReachesAPhoneOnItsLink) {
  AddPhone("{}", 2);
  auto run = Start(TheSettings().portProbe, {"COM2"});
  const Outcome outcome = Finish(*run, 60s);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const std::vector<std::string> lines = Lines(outcome.output);
  for (int n = 1; n <= kComPorts; ++n) {
    const std::string entry = "\\Device\\Serial" + std::to_string(n - 1) + " COM" + std::to_string(n);
    EXPECT_NE(std::find(lines.begin(), lines.end(), entry), lines.end()) << entry << " is not in the table:\n"
                                                                         << outcome.output;
  }
  EXPECT_NE(outcome.output.find("COM2 answered: "), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("OK"), std::string::npos) << outcome.output;
}

// A COM port whose path is no link has no device. Windows refuses to open such
// a port; Wine opens it and fails at its first device request (GetCommState):
// the probe counts either as a port without a device.
TEST_F(WinePorts, APortWithoutALinkHasNoDevice) {
  auto run = Start(TheSettings().portProbe, {"COM1"});
  const Outcome outcome = Finish(*run, 60s);
  EXPECT_EQ(outcome.status, 1) << outcome.output;
  EXPECT_NE(outcome.output.find("COM1: "), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace winetest
