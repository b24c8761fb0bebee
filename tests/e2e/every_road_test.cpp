// Every road to an update keeps its checks, through the real program file: a
// phone a check left in its BFB mode is found again, the battery rule holds on
// the manual road, a run that cannot go on still ends, prompts hear Ctrl-C,
// signals a program was started without stay ignored, and the port locks of
// other programs are honoured.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "update_fixture.h"

namespace {

using namespace std::chrono_literals;
using e2e::English;
using e2e::ExpectInOrder;
using e2e::Input;
using e2e::Outcome;
using e2e::ProgramRun;
using e2e::ReadFile;
using e2e::UpdateProgram;

// Nothing of the phone changed: no EEPROM record, no loader, no block.
void ExpectPhoneUntouched(phonesim::Simulator& phone) {
  EXPECT_TRUE(phone.Report()["eeprom_writes"].empty()) << "the status record was written";
  EXPECT_TRUE(phone.Report()["blocks"].empty()) << "the flash was written";
  EXPECT_NE(phone.mode(), phonesim::Mode::kLoader) << "the phone was sent into its loader";
}

struct CheckedRow {
  const char* name;
  std::vector<std::string> port;  // the update's --port, or nothing

  friend void PrintTo(const CheckedRow& row, std::ostream* os) { *os << row.name; }
};

class CheckedPhone : public UpdateProgram, public ::testing::WithParamInterface<CheckedRow> {};

// A check reads the phone over BFB and leaves it in that mode, where AT
// commands go unanswered: the update's search finds it by the BFB ping.
TEST_P(CheckedPhone, IsFoundAgainByTheUpdateThatFollows) {
  phonesim::Simulator* phone = AddPhone("{}");
  const Outcome check = RunKeepingPhones({"--check", "--port", "COM1"});
  ASSERT_EQ(check.status, 0) << check.output;
  ASSERT_EQ(phone->mode(), phonesim::Mode::kBfb) << "the check no longer leaves the phone in BFB mode";

  std::vector<std::string> arguments{"--accept-agreement", "--yes"};
  arguments.insert(arguments.end(), GetParam().port.begin(), GetParam().port.end());
  const Outcome update = Run(arguments);
  EXPECT_EQ(update.status, 0) << update.output;
  ExpectFlashHoldsContainerImage(*phone);
  ExpectInOrder(update.trace, {"AT Request with 57600 at COM1", "the phone answered the BFB ping",
                               "Mobile found at COM1", "Mobile Voltage: ", "Update success!!!"});
  EXPECT_EQ(update.trace.find("Manuel Update Start"), std::string::npos) << "no manual start was needed";
}

INSTANTIATE_TEST_SUITE_P(Road, CheckedPhone,
                         ::testing::Values(CheckedRow{"WithPort", {"--port", "COM1"}}, CheckedRow{"Searched", {}}),
                         [](const auto& p) { return std::string(p.param.name); });

// A phone in BFB mode that turns out to be another product is left as it is.
TEST_F(UpdateProgram, APhoneInBfbModeOfAnotherProductIsLeftAlone) {
  phonesim::Simulator* phone = AddPhone(R"({"initial_mode": "bfb", "product_type": "R99"})");
  const Outcome outcome = Run({"--accept-agreement", "--yes"});
  EXPECT_EQ(outcome.status, 22) << outcome.output;
  ExpectInOrder(outcome.trace, {"the phone answered the BFB ping", "is no product of this software"});
  ExpectPhoneUntouched(*phone);
}

struct BatteryRow {
  const char* name;
  const char* scenario;

  friend void PrintTo(const BatteryRow& row, std::ostream* os) { *os << row.name; }
};

class LowBattery : public UpdateProgram, public ::testing::WithParamInterface<BatteryRow> {};

// A voltage read over BFB below 3650 mV refuses on every road, before the
// phone is changed; only a phone that cannot be read goes the manual road.
TEST_P(LowBattery, IsRefusedOnTheManualRoadTooAndThePhoneLeftAsItWas) {
  phonesim::Simulator* phone = AddPhone(GetParam().scenario);
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", "COM1", "--manual"});
  EXPECT_EQ(outcome.status, 21) << outcome.output;
  ExpectInOrder(outcome.output, {English(45), "3.600 V"});
  ExpectPhoneUntouched(*phone);
}

INSTANTIATE_TEST_SUITE_P(
    Road, LowBattery,
    ::testing::Values(BatteryRow{"PhoneInBfbMode", R"({"initial_mode": "bfb", "voltage_mv": 3600})"},
                      // Its AT answer names no maker: only the manual start reaches it.
                      BatteryRow{"PhoneTheSearchDoesNotKnow", R"({"identity": "Acme\r\nX1\r\n", "voltage_mv": 3600})"}),
    [](const auto& p) { return std::string(p.param.name); });

// A phone that answers 0 mV: the search's BFB session restarts it into its
// loader and reports no phone; the manual start that follows changes the
// phone a second time in the same run, and ends.
TEST_F(UpdateProgram, AZeroVoltPhoneOnTheManualRoadEndsByItself) {
  phonesim::Simulator* phone = AddPhone(R"({"voltage_mv": 0})");
  const Outcome outcome = Run({"--accept-agreement", "--yes", "--port", "COM1", "--manual"});
  EXPECT_EQ(outcome.status, 0) << outcome.output;
  ExpectInOrder(outcome.trace, {"Manuel Update Start Select = COM1!", "Update success!!!"});
  ExpectFlashHoldsContainerImage(*phone);
}

struct PromptRow {
  const char* name;
  std::vector<std::string> arguments;
  int continueLine;  // the prompt shows "[<line>]"; 0: the agreement's "1 = ..."
  int signal;

  friend void PrintTo(const PromptRow& row, std::ostream* os) { *os << row.name; }
};

class SignalAtPrompt : public UpdateProgram, public ::testing::WithParamInterface<PromptRow> {};

// The prompt's read must not keep the signal's ending waiting: the run ends
// at once, before anything of the phone is touched.
TEST_P(SignalAtPrompt, EndsTheRunAtOnceWith31) {
  const PromptRow& row = GetParam();
  phonesim::Simulator* phone = AddPhone("{}");
  auto run = Start(row.arguments, Input::kTerminal);
  const std::string prompt = row.continueLine == 0 ? "1 = " : "[" + English(row.continueLine) + "]";
  ASSERT_TRUE(run->WaitForOutput(prompt, 60s)) << run->Output();
  std::this_thread::sleep_for(100ms);  // into the read
  run->Signal(row.signal);
  const Outcome outcome = Finish(*run, 1s);
  EXPECT_EQ(outcome.status, 31) << outcome.output;
  EXPECT_TRUE(phone->Report()["exchanges"].empty()) << "the phone was searched";
}

INSTANTIATE_TEST_SUITE_P(
    Owner, SignalAtPrompt,
    ::testing::Values(PromptRow{"CtrlCAtTheAgreement", {}, 0, SIGINT},
                      PromptRow{"TerminalClosedAtTheAgreement", {}, 0, SIGHUP},
                      PromptRow{"KillAtContinue", {"--accept-agreement"}, 11, SIGTERM}),
    [](const auto& p) { return std::string(p.param.name); });

struct HangUpRow {
  const char* name;
  bool underNohup;
  int status;

  friend void PrintTo(const HangUpRow& row, std::ostream* os) { *os << row.name; }
};

class HangUpWhileSearching : public UpdateProgram, public ::testing::WithParamInterface<HangUpRow> {};

// nohup (or an ssh session's background job) starts the program with SIGHUP
// ignored: the closed terminal's hang-up neither ends nor interrupts the run.
TEST_P(HangUpWhileSearching, EndsTheRunOnlyWhenItWasNotIgnoredAtTheStart) {
  const HangUpRow& row = GetParam();
  phonesim::Simulator* phone = AddPhone("{}");
  WriteTable();
  std::vector<std::string> arguments{"--cli", "--accept-agreement", "--yes"};
  std::string program = program_;
  if (row.underNohup) {
    arguments.insert(arguments.begin(), program_);
    program = "/usr/bin/nohup";
  }
  ProgramRun run(program, arguments, dir_.path(),
                 {"UPDATETOOL_SERIALCOMM=" + dir_.File("serialcomm"), e2e::kShortWaits});
  ASSERT_TRUE(run.WaitForOutput(English(23), 60s)) << run.Output();
  run.Signal(SIGHUP);
  const Outcome outcome = Finish(run);
  EXPECT_EQ(outcome.status, row.status) << outcome.output;
  if (row.status == 0) {
    ExpectFlashHoldsContainerImage(*phone);
    EXPECT_EQ(outcome.trace.find("Signal SIGHUP"), std::string::npos) << "the ignored signal was heard";
  } else {
    ExpectPhoneUntouched(*phone);
  }
}

INSTANTIATE_TEST_SUITE_P(Owner, HangUpWhileSearching,
                         ::testing::Values(HangUpRow{"UnderNohup", true, 0}, HangUpRow{"FromATerminal", false, 31}),
                         [](const auto& p) { return std::string(p.param.name); });

// A terminal program holds the phone's line and wrote its lock file in the
// "PID name user" form: the port is another's, and the file stays.
TEST_F(UpdateProgram, ALiveLockFileInTheTerminalProgramsFormIsHonoured) {
  phonesim::Simulator* phone = AddPhone("{}");
  const std::string lockFile = LockFileOf(phone->slave_path());
  char text[64];
  std::snprintf(text, sizeof text, "%10d minicom root\n", static_cast<int>(getpid()));
  { std::ofstream(lockFile) << text; }

  const Outcome withPort = RunKeepingPhones({"--accept-agreement", "--yes", "--port", "COM1"});
  EXPECT_EQ(withPort.status, 26) << withPort.output;
  std::string ownName;
  std::getline(std::ifstream("/proc/self/comm"), ownName);
  const std::string holder = "\"" + ownName + "\" (process " + std::to_string(getpid()) + ")";
  EXPECT_NE(withPort.output.find("is in use by " + holder), std::string::npos) << withPort.output;
  EXPECT_EQ(withPort.output.find("another UpdateTool run"), std::string::npos) << withPort.output;

  const Outcome searched = Run({"--accept-agreement", "--yes"});
  EXPECT_EQ(searched.status, 20) << searched.output;
  EXPECT_NE(searched.trace.find("COM1 is in use by " + holder), std::string::npos) << searched.trace;

  EXPECT_EQ(ReadFile(lockFile), text) << "another program's lock file was touched";
  std::filesystem::remove(lockFile);
  EXPECT_TRUE(phone->Report()["exchanges"].empty()) << "the held line was used";
}

}  // namespace
