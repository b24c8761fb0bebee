// Whole updates: the real UpdateTool program file, with the payload the build
// appended, driven through its terminal front end against simulated phones
// on pseudo-terminals.
#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <string>
#include <vector>

#include "update_fixture.h"

namespace {

using namespace std::chrono_literals;
using e2e::English;
using e2e::ErrorLineOfTracedError;
using e2e::ExpectInOrder;
using e2e::Outcome;
using e2e::R05Program;
using e2e::UpdateProgram;

TEST_F(UpdateProgram, UpdatesAHealthyPhoneAndWritesTheContainersImage) {
  phonesim::Simulator* phone = AddPhone("{}");
  // Both options spare the run any question; without --accept-agreement it ends with status 30, as
  // the last test shows.
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsContainerImage(*phone);
  // The screens a terminal cannot miss: the short erase and test steps may pass between two looks.
  ExpectInOrder(outcome.output, {English(16), English(4), English(18), English(23), English(26) + " COM1 ",
                                 English(32), English(38), English(39)});
  // SetUp left "old trace" in the file, so finding it means the run appended instead of starting
  // anew.
  EXPECT_EQ(outcome.trace.find("old trace"), std::string::npos) << "each run starts the trace anew";
  // The trace ends its lines with "\r\n", so each expected piece carries them.
  ExpectInOrder(outcome.trace, {"R10/R11/R12/R12X UpdateTool Version Nr. 1.03\r\n",
                                "\r\nBegin Initialisation.\r\n",
                                "Library Version (whole wrapper)\t2.30\r\n",
                                "Library Version (serial DLL)\t1.35\r\n",
                                "Read Kennung: QVX_UDT\r\n",
                                "\r\nInformation About Software:\r\n",
                                "Product Type R10\r\n",
                                "Found 1 COM-Port(s).\r\n",
                                "End Initialisation.\r\n",
                                "Agree with license agreements!",
                                "Looking for mobile.\r\n",
                                "AT Request with 57600 at COM1\r\n",
                                "IMEI: 351234567890123\r\n",
                                "\r\nInformation about Mobile Software:\r\n",
                                "Mobile found at COM1 with 57600Baud.\r\n",
                                "Mobile Voltage: 4000mV.\r\n\r\n",
                                "Begin transmission with 115200Baud.\r\n",
                                "Transferring new Mobile-SW\r\n",
                                "Update was successful.\r\n",
                                "Testing new Mobile-SW\r\n",
                                "Update success!!!\r\n"});
  // This program's trace must have no bootstrap loader library line, which the R05 program's
  // bootstrap lines set apart.
  EXPECT_EQ(outcome.trace.find("Library Version (BootStrapLoader-DLL)"), std::string::npos);
}

TEST_F(R05Program, AsksForTheAgreementFirstAndTracesEachReport) {
  phonesim::Simulator* phone = AddPhone("{}");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsContainerImage(*phone);
  // English(66), also looked for when the agreement option is missing, comes first here, before
  // English(4).
  ExpectInOrder(outcome.output, {English(66), English(76), English(4), English(16), English(18), English(23),
                                 English(26) + " COM1 ", English(38)});
  EXPECT_EQ(outcome.output.find(English(68)), std::string::npos) << "R05's agreement has no licence paragraph";
  ExpectInOrder(outcome.trace, {"R10/R11/R12/R12X UpdateTool Version Nr. 0.99\r\n",
                                "Agree with license agreements!",
                                "\r\nBegin Initialisation.\r\n",
                                "Found 1 COM-Port(s).\r\n",
                                "End Initialisation.\r\n",
                                "Looking for mobile.\r\n",
                                "BootStrapProgress 1 at 7\r\n",
                                "BootStrapProgress 7 at 7\r\nEnd BootStrap\r\n",
                                "Begin transmission with 115200Baud.\r\n",
                                "Erase Sector 1\r\nEraseProgress 1 from ",
                                "End Erase Sector 1\r\n",
                                "Transferring new Mobile-SW\r\nTransmissionProgress ",
                                "End Transmission\r\n",
                                "Update was successful.\r\n",
                                "Testing new Mobile-SW\r\nCheckProgress 1 from 5\r\n",
                                "CheckProgress 5 from 5\r\nEnd Check\r\n",
                                "Update success!!!\r\n"});
  EXPECT_EQ(outcome.trace.find("Information About Software"), std::string::npos);
  EXPECT_EQ(outcome.trace.find("Erase Sector 1."), std::string::npos) << "no dots in R05's trace";
}

TEST_F(R05Program, AFailedInitialisationAfterTheAgreementEndsWithItsReason) {
  const Outcome outcome = Run({"--accept-agreement", "--yes"});  // no COM port at all
  // With no phone added WriteTable writes an empty table, so the program finds no port and ends
  // with status 15.
  EXPECT_EQ(outcome.status, 15) << outcome.output;
  ExpectInOrder(outcome.output, {English(4), English(44)});
  ExpectInOrder(outcome.trace, {"Agree with license agreements!", "Error Initialisation (No Com-Port in Registry)."});
}

TEST_F(UpdateProgram, NoPhoneOnAnyPortEndsWithTheOfferRefused) {
  // A phone that is off never answers, giving status 20 like the silent port under --check.
  AddPhone(R"({"initial_mode": "off"})");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  EXPECT_EQ(outcome.status, 20) << outcome.output;
  ExpectInOrder(outcome.output, {English(56), English(58), English(59)});
  ExpectInOrder(outcome.trace, {"Looking for mobile.\r\n", "No Mobile found!\r\n"});
}

struct BatteryCase {
  const char* name;
  int millivolts;
  int status;
};

class Battery : public UpdateProgram, public ::testing::WithParamInterface<BatteryCase> {};

TEST_P(Battery, BelowThreeVoltsSixHundredFiftyIsRefused) {
  const BatteryCase& c = GetParam();
  // The scenario is built as JSON, e.g. {"voltage_mv": 3649} for the first row.
  phonesim::Simulator* phone = AddPhone(R"({"voltage_mv": )" + std::to_string(c.millivolts) + "}");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  EXPECT_EQ(outcome.status, c.status) << outcome.output;
  if (c.status == 21) {
    // 3649 mV is shown in volts with three decimals as "3.649 V", and no block may have been sent.
    ExpectInOrder(outcome.output, {English(45), "3.649 V"});
    EXPECT_TRUE(phone->Report()["blocks"].empty());
  } else {
    ExpectFlashHoldsContainerImage(*phone);
  }
}

// The two rows lie one millivolt either side of 3650 mV, the lowest voltage the run accepts.
INSTANTIATE_TEST_SUITE_P(Voltage, Battery,
                         ::testing::Values(BatteryCase{"TooLow", 3649, 21}, BatteryCase{"JustEnough", 3650, 0}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateProgram, ManualStartOnASilentPhoneThatIsSwitchedOn) {
  phonesim::Simulator* phone = AddPhone(R"({"initial_mode": "silent"})");
  // A silent phone never answers the search, so --manual with its port is what lets the update
  // start at all.
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", "COM1", "--manual"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectInOrder(outcome.output, {English(16), English(56), English(64), English(38)});
  ExpectInOrder(outcome.trace, {"Manuel Update Start Select = COM1!", "Pre Check No Success!\r\n",
                                "Begin transmission with 115200Baud.\r\n", "Update success!!!\r\n"});
  ExpectFlashHoldsContainerImage(*phone);
}

TEST_F(UpdateProgram, AVersionDowngradeIsRefusedWithTheComposedLine) {
  // The trace names SVN 60 for the file and 61 for the phone, so the refusal is a downgrade.
  phonesim::Simulator* phone = AddPhone(R"({"svn": "0x61"})");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  EXPECT_EQ(outcome.status, 24) << outcome.output;
  EXPECT_NE(outcome.trace.find("You are trying to update a SW Version SVN: 60 into a Mobile with SVN: 61\r\n"),
            std::string::npos)
      << outcome.trace;
  EXPECT_NE(outcome.trace.find("Lib Error 60c: Error : SW-Version is incompatible"), std::string::npos);
  EXPECT_NE(outcome.output.find(English(49)), std::string::npos) << outcome.output;
  // The refusal comes before any block is written.
  EXPECT_TRUE(phone->Report()["blocks"].empty());
}

TEST_F(UpdateProgram, ACablePulledWhileWritingFailsTheUpdateWithItsError) {
  // The simulator closes its terminal at block 40, as a pulled cable would, after the transfer has
  // begun.
  AddPhone(R"({"faults": {"close_at": {"block": 40}}})");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  EXPECT_EQ(outcome.status, 24) << outcome.output;
  ExpectInOrder(outcome.trace, {"Transferring new Mobile-SW\r\n", "update error occurred.\r\n", "Lib Error "});
  // The error line ErrorLineOfTracedError takes from the trace must also be printed to the person;
  // an empty one fails first.
  const std::string line = ErrorLineOfTracedError(outcome.trace);
  ASSERT_FALSE(line.empty()) << outcome.trace;
  EXPECT_NE(outcome.output.find(line), std::string::npos) << outcome.output;
  EXPECT_EQ(outcome.output.find(English(38)), std::string::npos) << "a failure must not read as success";
}

TEST_F(UpdateProgram, TwoPortsThePhoneOnTheSecond) {
  // The first port holds a phone that is off, so the search must go on to COM2.
  AddPhone(R"({"initial_mode": "off"})");
  phonesim::Simulator* phone = AddPhone("{}");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  // Each probe adds half; the second port's line may come before or after the half is shown.
  ExpectInOrder(outcome.output, {" 2 " + English(24), English(25) + " 1 ", "  50%", "  100%", English(26) + " COM2 "});
  // The second probe's line is looked for anywhere, since its place before or after 50% varies.
  EXPECT_NE(outcome.output.find(English(25) + " 2 "), std::string::npos) << outcome.output;
  ExpectFlashHoldsContainerImage(*phone);
}

TEST_F(UpdateProgram, CtrlCIsRefusedWhileTheFlashIsWritten) {
  phonesim::Simulator* phone = AddPhone("{}");
  auto run = Start({"--accept-agreement", "--yes"});
  // SIGINT is sent only once English(32) shows the flash is being written.
  ASSERT_TRUE(run->WaitForOutput(English(32), 60s)) << run->Output();
  run->Signal(SIGINT);
  // The run must answer the SIGINT with English(8) and go on; the SIGTERM after it doesn't end the
  // run either, so the update still ends with status 0.
  ASSERT_TRUE(run->WaitForOutput(English(8), 10s)) << run->Output();
  run->Signal(SIGTERM);
  const Outcome outcome = Finish(*run);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectInOrder(outcome.output, {English(6), English(7), English(8), English(38)});
  EXPECT_NE(outcome.trace.find("Try to break at Transfering SW \r\n"), std::string::npos);
  ExpectFlashHoldsContainerImage(*phone);
}

TEST_F(UpdateProgram, WithoutATerminalTheAgreementNeedsItsOption) {
  AddPhone("{}");
  // Without --accept-agreement and with /dev/null as input nobody can agree, so the run ends with
  // status 30.
  const Outcome outcome = Run({"--yes"});
  EXPECT_EQ(outcome.status, 30) << outcome.output;
  EXPECT_NE(outcome.output.find(English(66)), std::string::npos);
}

}  // namespace
