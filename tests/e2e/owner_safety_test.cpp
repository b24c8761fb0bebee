// What owners do around a running update, through the real program file:
// signals from the terminal and from other programs at every stage, a closed
// output pipe, --port, a late adapter, a device swapped behind a COM name,
// and questions declined or left unanswered.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/ending_signals.h"
#include "update_fixture.h"

namespace {

using namespace std::chrono_literals;
using e2e::English;
using e2e::ExpectInOrder;
using e2e::Input;
using e2e::Outcome;
using e2e::ProgramRun;
using e2e::UpdateProgram;

// A slow erase (four progress frames half a second apart), so that a signal
// sent when the erase screen shows arrives while the phone erases.
constexpr const char* kSlowErase = R"("timing": {"erase_step_ms": 500})";

enum class Stage { kSearch, kErase, kTransfer, kTest, kManualStartErase };

struct SignalRow {
  const char* name;
  int signal;
  Stage stage;
  int status;  // 31 before the phone is touched, the update's own (0) once it is being changed

  friend void PrintTo(const SignalRow& row, std::ostream* os) { *os << row.name; }
};

class SignalAtStage : public UpdateProgram, public ::testing::WithParamInterface<SignalRow> {};

TEST_P(SignalAtStage, EndsAtOnceBeforeThePhoneIsTouchedAndNeverWhileItIsChanged) {
  const SignalRow& row = GetParam();
  const bool manual = row.stage == Stage::kManualStartErase;
  phonesim::Simulator* phone =
      AddPhone(std::string("{") + (manual ? R"("initial_mode": "silent", )" : "") + kSlowErase + "}");
  std::vector<std::string> arguments{"--accept-agreement", "--yes"};
  if (manual) arguments.insert(arguments.end(), {"--port", "COM1", "--manual"});
  auto run = Start(arguments);

  switch (row.stage) {
    case Stage::kSearch: ASSERT_TRUE(run->WaitForOutput(English(23), 60s)) << run->Output(); break;
    case Stage::kErase: ASSERT_TRUE(run->WaitForOutput(English(29), 60s)) << run->Output(); break;
    case Stage::kTransfer: ASSERT_TRUE(run->WaitForOutput(English(32), 60s)) << run->Output(); break;
    case Stage::kTest: ASSERT_TRUE(run->WaitForOutput(English(35), 60s)) << run->Output(); break;
    // The loader has called and the erase is under way; the screen still asks
    // for the ON/OFF key.
    case Stage::kManualStartErase: ASSERT_TRUE(phone->WaitForMode(phonesim::Mode::kLoader, 60000)); break;
  }
  run->Signal(row.signal);
  const Outcome outcome = Finish(*run);

  EXPECT_EQ(outcome.status, row.status) << outcome.output;
  const std::string signalName = platform::EndingSignalName(row.signal);
  if (row.status == 31) {
    ExpectInOrder(outcome.trace, {"BREAK at Looking for Mobile", "Signal " + signalName + ": the program ends."});
    EXPECT_TRUE(phone->Report()["eeprom_writes"].empty()) << "the status record was written";
    EXPECT_TRUE(phone->Report()["blocks"].empty());
    EXPECT_NE(phone->mode(), phonesim::Mode::kLoader) << "the phone was sent into its loader";
    return;
  }
  ExpectFlashHoldsContainerImage(*phone);
  ExpectInOrder(outcome.output, {English(6), English(7), English(8), English(38)});
  EXPECT_EQ(outcome.output.find(English(6)), outcome.output.rfind(English(6))) << "told once";
  EXPECT_NE(outcome.output.find("cannot be interrupted now"), std::string::npos) << outcome.output;
  ExpectInOrder(outcome.trace, {"Signal " + signalName + ": refused while the phone is being changed.",
                                "Update success!!!\r\n"});
}

INSTANTIATE_TEST_SUITE_P(
    Owner, SignalAtStage,
    ::testing::Values(SignalRow{"CtrlCWhileSearching", SIGINT, Stage::kSearch, 31},
                      SignalRow{"CtrlZWhileSearching", SIGTSTP, Stage::kSearch, 31},
                      SignalRow{"KillWhileErasing", SIGTERM, Stage::kErase, 0},
                      SignalRow{"CtrlBackslashWhileTransferring", SIGQUIT, Stage::kTransfer, 0},
                      SignalRow{"TerminalClosedWhileTransferring", SIGHUP, Stage::kTransfer, 0},
                      SignalRow{"BackgroundOutputWhileTransferring", SIGTTOU, Stage::kTransfer, 0},
                      SignalRow{"CtrlZWhileTesting", SIGTSTP, Stage::kTest, 0},
                      SignalRow{"CtrlCInAManualStartsErase", SIGINT, Stage::kManualStartErase, 0}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateProgram, AClosedOutputPipeStopsTheOutputNotTheUpdate) {
  phonesim::Simulator* phone = AddPhone(std::string("{") + kSlowErase + "}");
  auto run = Start({"--accept-agreement", "--yes"});
  ASSERT_TRUE(run->WaitForOutput(English(29), 60s)) << run->Output();
  run->StopReading();  // as `| head` does when it has its lines
  const Outcome outcome = Finish(*run);
  EXPECT_EQ(outcome.status, 0);
  ExpectFlashHoldsContainerImage(*phone);
  EXPECT_NE(outcome.trace.find("Update success!!!\r\n"), std::string::npos);
}

// --port is the search limited to one port: the same refusals.
TEST_F(UpdateProgram, PortWithALowBatteryIsRefusedAndNothingIsErased) {
  phonesim::Simulator* phone = AddPhone(R"({"voltage_mv": 3600})");
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", "COM1"});
  EXPECT_EQ(outcome.status, 21) << outcome.output;
  ExpectInOrder(outcome.output, {English(45), "3.600 V"});
  EXPECT_TRUE(phone->Report()["blocks"].empty());
  EXPECT_EQ(outcome.trace.find("Manuel Update Start"), std::string::npos);
}

TEST_F(UpdateProgram, PortOnASilentPhoneWithYesMakesNoManualStart) {
  phonesim::Simulator* phone = AddPhone(R"({"initial_mode": "silent"})");
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", "COM1"});
  EXPECT_EQ(outcome.status, 20) << outcome.output;
  ExpectInOrder(outcome.output, {English(56)});
  EXPECT_EQ(outcome.trace.find("Manuel Update Start"), std::string::npos) << outcome.trace;
  EXPECT_NE(phone->mode(), phonesim::Mode::kLoader) << "the owner was never asked to switch the phone on";
}

TEST_F(UpdateProgram, PortNamingNoDeviceIsRefusedBeforeAnythingElse) {
  AddPhone("{}");
  for (const char* port : {"COM2", "COM1"}) {
    if (std::string(port) == "COM1") devicePaths_[0] = dir_.File("no-such-device");
    const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", port});
    EXPECT_EQ(outcome.status, 2) << port << "\n" << outcome.output;
    EXPECT_NE(outcome.output.find("--port " + std::string(port)), std::string::npos) << outcome.output;
    EXPECT_EQ(outcome.trace, "old trace\r\n") << "nothing ran before the refusal";
  }
}

// Standard input is a terminal: the program waits at its Continue prompt.
TEST_F(UpdateProgram, AnAdapterPluggedInAfterTheStartIsSearched) {
  AddPhone(R"({"initial_mode": "off"})");
  auto run = Start({"--accept-agreement"}, Input::kTerminal);
  ASSERT_TRUE(run->WaitForOutput('[' + English(11) + ']', 60s)) << run->Output();
  phonesim::Simulator* late = AddPhone("{}");
  WriteTable();
  run->Type("\n");
  const Outcome outcome = Finish(*run);
  ASSERT_EQ(outcome.status, 0) << outcome.output;
  ExpectFlashHoldsContainerImage(*late);
  ExpectInOrder(outcome.trace, {"Found 1 COM-Port(s).\r\n", "Serial device table: COM2 came (" + late->slave_path() + ").",
                                "Mobile found at COM2"});
}

struct AnswerRow {
  const char* name;
  const char* typed;  // nullptr: the input ends

  friend void PrintTo(const AnswerRow& row, std::ostream* os) { *os << row.name; }
};

class ContinuePrompt : public UpdateProgram, public ::testing::WithParamInterface<AnswerRow> {};

TEST_P(ContinuePrompt, DeclinedOrUnansweredEndsWithItsOwnStatus) {
  phonesim::Simulator* phone = AddPhone("{}");
  auto run = Start({"--accept-agreement"}, Input::kTerminal);
  ASSERT_TRUE(run->WaitForOutput('[' + English(11) + ']', 60s)) << run->Output();
  if (GetParam().typed != nullptr) {
    run->Type(GetParam().typed);
  } else {
    run->EndInput();
  }
  const Outcome outcome = Finish(*run);
  EXPECT_EQ(outcome.status, 32) << outcome.output;
  EXPECT_TRUE(phone->Report()["exchanges"].empty()) << "the phone was searched";
}

INSTANTIATE_TEST_SUITE_P(Owner, ContinuePrompt,
                         ::testing::Values(AnswerRow{"Declined", "2\n"}, AnswerRow{"InputEnded", nullptr}),
                         [](const auto& p) { return std::string(p.param.name); });

// COM1 stands for a link to a phone's port; after the probe and the BFB
// session checked that phone, the link is made to point at another phone.
TEST_F(UpdateProgram, ADeviceSwappedBehindItsComNameIsNotWritten) {
  phonesim::Simulator* checked = AddPhone("{}");
  phonesim::Simulator* other = AddPhone("{}");
  const std::string link = dir_.File("com1");
  std::filesystem::create_symlink(checked->slave_path(), link);
  devicePaths_ = {link};
  // The pause after the search leaves room to swap before the next open.
  auto run = Start({"--accept-agreement", "--yes"}, Input::kNone,
                   {std::string(e2e::kShortWaits) + ",searchResultWaitMs=1500"});
  ASSERT_TRUE(checked->WaitForMode(phonesim::Mode::kRebooting, 60000));
  std::filesystem::remove(link);
  std::filesystem::create_symlink(other->slave_path(), link);
  const Outcome outcome = Finish(*run);

  EXPECT_EQ(outcome.status, 27) << outcome.output;
  const std::string change = "COM1 (" + link + ") stands for another device now";
  EXPECT_NE(outcome.output.find(change), std::string::npos) << outcome.output;
  EXPECT_NE(outcome.trace.find(change), std::string::npos);
  EXPECT_TRUE(checked->Report()["blocks"].empty());
  EXPECT_TRUE(other->Report()["exchanges"].empty()) << "the other phone was talked to";
  EXPECT_EQ(outcome.output.find(English(38)), std::string::npos) << "a refusal must not read as success";
}

}  // namespace
