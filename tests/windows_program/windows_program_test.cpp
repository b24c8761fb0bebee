// The Windows program files, run whole under Wine against simulated phones:
// the ports come from the system's serial device table, as an owner's PC
// gives them.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "windows_program_fixture.h"

namespace winetest {
namespace {

using json = nlohmann::json;

// The program that ships, with the product's own waits.
TEST_F(WindowsProgram, UpdateToolUpdatesAHealthyPhoneAndWritesTheContainersImage) {
  phonesim::Simulator* phone = AddPhone("{}", 1);
  auto run = Start(TheSettings().program, {"--cli", "--accept-agreement", "--yes"});
  const Outcome outcome = Finish(*run);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
  ExpectInOrder(outcome.output, {English(16), English(4), English(18), English(23), English(26) + " COM1 ",
                                 English(32), English(38), English(39)});
  EXPECT_EQ(outcome.trace.find("old trace"), std::string::npos) << "each run starts the trace anew";
  ExpectInOrder(outcome.trace, {"R10/R11/R12/R12X UpdateTool Version Nr. 1.03\r\n",
                                "Read Kennung: QVX_UDT\r\n",
                                "Product Type R10\r\n",
                                "Looking for mobile.\r\n",
                                "AT Request with 57600 at COM1\r\n",
                                "Mobile found at COM1 with 57600Baud.\r\n",
                                "Begin transmission with 115200Baud.\r\n",
                                "Update was successful.\r\n",
                                "Update success!!!\r\n"});
}

TEST_F(WindowsProgram, R05UpdatesAHealthyPhoneWithItsOwnContainer) {
  phonesim::Simulator* phone = AddPhone("{}", 1);
  auto run = Start(TheSettings().r05Program, {"--cli", "--accept-agreement", "--yes"}, Input::kNone, {kShortWaits});
  const Outcome outcome = Finish(*run);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsImageOf(*phone, TheSettings().r05ContainerJson);
  ExpectInOrder(outcome.output, {English(66), English(76), English(4), English(16), English(26) + " COM1 ",
                                 English(38)});
  ExpectInOrder(outcome.trace, {"R10/R11/R12/R12X UpdateTool Version Nr. 0.99\r\n", "End BootStrap\r\n",
                                "End Transmission\r\n", "End Check\r\n", "Update success!!!\r\n"});
}

// COM1 has no device: the search passes over it and finds the phone on COM2.
TEST_F(WindowsProgram, APhoneOnCom2BehindAnEmptyCom1IsFoundAndUpdated) {
  phonesim::Simulator* phone = AddPhone("{}", 2);
  const Outcome outcome = RunQuick({"--cli", "--accept-agreement", "--yes"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
  EXPECT_NE(outcome.output.find(English(26) + " COM2 "), std::string::npos) << outcome.output;
  ExpectInOrder(outcome.trace, {"Looking for mobile.\r\n", "Mobile found at COM2 with 57600Baud.\r\n",
                                "Update success!!!\r\n"});
}

struct BatteryCase {
  const char* name;
  int millivolts;
  int status;
};

class Battery : public WindowsProgram, public ::testing::WithParamInterface<BatteryCase> {};

TEST_P(Battery, BelowThreeVoltsSixHundredFiftyIsRefusedBeforeAnythingIsWritten) {
  const BatteryCase& c = GetParam();
  phonesim::Simulator* phone = AddPhone(R"({"voltage_mv": )" + std::to_string(c.millivolts) + "}", 1);
  const Outcome outcome = RunQuick({"--cli", "--accept-agreement", "--yes"});
  EXPECT_EQ(outcome.status, c.status) << outcome.output;
  if (c.status == 21) {
    ExpectInOrder(outcome.output, {English(45), "3.649 V"});
    EXPECT_TRUE(phone->Report()["blocks"].empty());
  } else {
    ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
  }
}

INSTANTIATE_TEST_SUITE_P(Voltage, Battery,
                         ::testing::Values(BatteryCase{"TooLow", 3649, 21}, BatteryCase{"JustEnough", 3650, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

// Wine turns a SIGINT of a console program into Ctrl-C, which reaches the
// program's console handler as on Windows. (The Linux test's second signal,
// SIGTERM, has no counterpart here: under Wine it ends a Windows program
// without any handler call, which no Windows event does.)
TEST_F(WindowsProgram, CtrlCIsRefusedWhileTheFlashIsWritten) {
  phonesim::Simulator* phone = AddPhone("{}", 1);
  auto run = StartQuick({"--cli", "--accept-agreement", "--yes"});
  ASSERT_TRUE(run->WaitForOutput(English(32), 60s)) << run->Output();
  run->Signal(SIGINT);
  ASSERT_TRUE(run->WaitForOutput(English(8), 10s)) << run->Output();
  const Outcome outcome = Finish(*run);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectInOrder(outcome.output, {English(6), English(7), English(8), English(38)});
  EXPECT_NE(outcome.trace.find("Try to break at Transfering SW \r\n"), std::string::npos) << outcome.trace;
  ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
}

TEST_F(WindowsProgram, CtrlCBeforeThePhoneIsTouchedEndsTheRunAt31) {
  AddPhone(R"({"initial_mode": "off"})", 1);
  auto run = StartQuick({"--cli", "--accept-agreement"}, Input::kTerminal);
  ASSERT_TRUE(run->WaitForOutput("[" + English(11) + "]", 60s)) << run->Output();
  run->Signal(SIGINT);
  const Outcome outcome = Finish(*run, 30s);
  EXPECT_EQ(outcome.status, 31) << outcome.output;
}

TEST_F(WindowsProgram, CheckAsJsonReadsThePhoneAndWritesNothing) {
  phonesim::Simulator* phone = AddPhone("{}", 2);
  stderrApart_ = true;
  const Outcome outcome = RunQuick({"--check", "--json"});
  ASSERT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
  const json answer = json::parse(outcome.output);
  EXPECT_EQ(answer["verdict"], "update");
  EXPECT_EQ(answer["status"], 0);
  EXPECT_EQ(answer["port"], "COM2");
  EXPECT_EQ(answer["product_type"], "R10");
  EXPECT_EQ(answer["file_product_type"], "R10");
  EXPECT_GT(answer["voltage_mv"].get<int>(), 0);
  EXPECT_TRUE(phone->Report()["blocks"].empty());
}

TEST_F(WindowsProgram, ProgressJsonCarriesTheWholeUpdateAsJsonLines) {
  phonesim::Simulator* phone = AddPhone("{}", 1);
  stderrApart_ = true;
  const Outcome outcome = RunQuick({"--cli", "--accept-agreement", "--yes", "--progress", "json"});
  ASSERT_EQ(outcome.status, 0) << outcome.output << outcome.errors;
  ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
  const std::vector<std::string> lines = Lines(outcome.output);
  ASSERT_FALSE(lines.empty());
  int lastPercent = -1;
  for (const std::string& text : lines) {
    json event;
    ASSERT_NO_THROW(event = json::parse(text)) << text;
    EXPECT_EQ(event["schema"], 1) << text;
    if (event["event"] == "progress") {
      EXPECT_GE(event["percent"].get<int>(), lastPercent) << text;
      lastPercent = event["percent"].get<int>();
    }
  }
  EXPECT_EQ(lastPercent, 100);
  const json end = json::parse(lines.back());
  EXPECT_EQ(end["event"], "end");
  EXPECT_EQ(end["status"], 0);
  EXPECT_EQ(end["outcome"], "success");
  EXPECT_NE(outcome.errors.find(English(38)), std::string::npos) << "the human text goes to standard error";
}

TEST_F(WindowsProgram, VersionNamesTheProgramAndItsKeys) {
  for (const auto& [program, expected] : {std::pair{TheSettings().program, "UpdateTool 1.03 (R10)"},
                                          std::pair{TheSettings().r05Program, "UpdateTool 0.99 (R05)"}}) {
    auto run = Start(program, {"--version"});
    const Outcome outcome = Finish(*run, 60s);
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find(expected), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("development keys"), std::string::npos) << outcome.output;
  }
}

// The twelve ports of the system's table (in the registry's order), the
// phone's port among them; the machine's own serial port comes after COM12
// and is never a COM port of ours.
TEST_F(WindowsProgram, ListPortsShowsTheSystemsTable) {
  AddPhone("{}", 3);
  auto run = Start(TheSettings().program, {"--cli", "--list-ports", "--json"});
  const Outcome outcome = Finish(*run, 60s);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const json listed = json::parse(outcome.output);
  std::set<std::string> offered;
  for (const json& port : listed["ports"]) {
    if (port["state"] != "ignored") offered.insert(port["port"].get<std::string>());
    if (port["port"] == "COM3") {
      EXPECT_EQ(port["state"], "present") << port.dump();
      EXPECT_EQ(port["device"], "\\\\.\\COM3") << port.dump();
    }
  }
  std::set<std::string> expected;
  for (int n = 1; n <= kComPorts; ++n) expected.insert("COM" + std::to_string(n));
  EXPECT_EQ(offered, expected) << outcome.output;
}

// Windows always has a desktop to show the window on; Wine without an X
// server has none. The program then says so and points to the terminal,
// as it does on a Linux machine without a display.
TEST_F(WindowsProgram, WithoutADisplayTheWindowIsNotMadeAndTheTerminalIsOffered) {
  auto run = Start(TheSettings().program, {});
  const Outcome outcome = Finish(*run, 60s);
  EXPECT_EQ(outcome.status, 2) << outcome.output;
  EXPECT_NE(outcome.output.find("the window could not be made"), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.output.find("UpdateTool --cli"), std::string::npos) << outcome.output;
}

}  // namespace
}  // namespace winetest

namespace winetest {
namespace {

// A Linux program of the test (openssl, osslsigncode, mkpayload), run to its end.
Outcome RunTool(const std::string& directory, const std::string& program, const std::vector<std::string>& arguments) {
  ProgramRun run(program, arguments, directory, {});
  Outcome outcome;
  outcome.status = run.Wait(60s);
  outcome.output = run.Output();
  return outcome;
}

// A release is signed after its payload was appended: the signature's
// certificate table then stands behind the payload, and the program must
// still find it. The certificate is made here, for this test only.
TEST_F(WindowsProgram, ASignedProgramFileKeepsItsPayload) {
  const std::string dir = dir_.path();
  Outcome made = RunTool(dir, TheSettings().openssl,
                         {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "key.pem", "-out", "cert.pem",
                          "-days", "1", "-subj", "/CN=UpdateTool test signer"});
  ASSERT_EQ(made.status, 0) << made.output;
  const std::string signedProgram = dir_.File("UpdateTool.exe");
  made = RunTool(dir, TheSettings().osslsigncode,
                 {"sign", "-certs", "cert.pem", "-key", "key.pem", "-n", "UpdateTool", "-h", "sha256", "-in",
                  TheSettings().program, "-out", signedProgram});
  ASSERT_EQ(made.status, 0) << made.output;
  // The signature covers the whole file up to its table, the payload included.
  const Outcome verified =
      RunTool(dir, TheSettings().osslsigncode, {"verify", "-CAfile", "cert.pem", "-in", signedProgram});
  EXPECT_EQ(verified.status, 0) << verified.output;
  // The loader's own code on Linux (mkpayload verify), and the program itself.
  const Outcome checked = RunTool(dir, TheSettings().mkpayload, {"verify", signedProgram});
  EXPECT_EQ(checked.status, 0) << checked.output;
  auto run = Start(signedProgram, {"--cli", "--info", "--json"});
  const Outcome outcome = Finish(*run, 60s);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  const json software = json::parse(outcome.output);
  EXPECT_EQ(software["productType"], "R10") << outcome.output;
  EXPECT_EQ(software["fileType"], "MobSw") << outcome.output;
}

}  // namespace
}  // namespace winetest
