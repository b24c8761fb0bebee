// The real program's window on an X server of the test's own, driven with the
// mouse and keys as an owner does, and signals sent to it as a terminal and
// other programs do: before the phone is touched the window ends at once,
// while it is being changed the update goes on and the window then ends by
// itself with the update's own status.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <thread>
#include <vector>

#include "update_fixture.h"
#include "virtual_display.h"

namespace {

using namespace std::chrono_literals;
using e2e::Outcome;
using e2e::ProgramRun;
using e2e::UpdateProgram;
using e2e::VirtualDisplay;

constexpr const char* kTitle = "R10/R11/R12/R12X UpdateTool V.";

enum class Moment { kSearch, kTransfer, kManualStartErase };

struct WindowRow {
  const char* name;
  int signal;
  Moment moment;
  int status;

  friend void PrintTo(const WindowRow& row, std::ostream* os) { *os << row.name; }
};

class WindowProgram : public UpdateProgram, public ::testing::WithParamInterface<WindowRow> {
 protected:
  void SetUp() override {
    UpdateProgram::SetUp();
    if (!e2e::VirtualDisplaysAvailable()) GTEST_SKIP() << "no Xvfb or xdotool";
    ASSERT_TRUE(display_.ok());
  }

  std::unique_ptr<ProgramRun> StartWindow() {
    WriteTable();
    return std::make_unique<ProgramRun>(
        program_, std::vector<std::string>{}, dir_.path(),
        std::vector<std::string>{display_.Environment(), "XDG_RUNTIME_DIR=" + dir_.path(),
                                 "UPDATETOOL_SERIALCOMM=" + dir_.File("serialcomm"),
                                 e2e::kShortWaits,
                                 // The toolkit's own libraries keep memory to the end.
                                 "ASAN_OPTIONS=detect_leaks=0"});
  }

  // Enter on the language screen opens the agreement; the word "Agree" and
  // Continue accept it, and the search starts at once.
  void AgreeAndSearch() {
    const std::string window = display_.WaitForWindow(kTitle, 60s);
    ASSERT_FALSE(window.empty()) << "the window never showed";
    // The language screen follows the initialisation.
    for (int tries = 0; tries < 200 && ReadTrace().find("End Initialisation.") == std::string::npos; ++tries) {
      std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(display_.Key(window, "Return"));
    const std::string dialog = display_.WaitForWindow("License", 20s);
    ASSERT_FALSE(dialog.empty()) << "no agreement";
    ASSERT_TRUE(display_.Click(dialog, 50, 320));
    ASSERT_TRUE(display_.Click(dialog, 210, 350));
    window_ = window;
  }

  std::string ReadTrace() const { return e2e::ReadFile(dir_.File("QuorTest.txt")); }

  VirtualDisplay display_;
  std::string window_;
};

TEST_P(WindowProgram, EndsAtOnceBeforeThePhoneIsTouchedAndByItselfAfterTheUpdate) {
  const WindowRow& row = GetParam();
  const bool manual = row.moment == Moment::kManualStartErase;
  phonesim::Simulator* phone = AddPhone(manual ? R"({"initial_mode": "silent", "timing": {"erase_step_ms": 500}})"
                                               : "{}");
  auto run = StartWindow();
  AgreeAndSearch();
  switch (row.moment) {
    case Moment::kSearch:
      for (int tries = 0; tries < 100 && ReadTrace().find("Looking for mobile.") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(50ms);
      }
      break;
    case Moment::kTransfer:
      for (int tries = 0; tries < 1200 && phone->Report()["blocks"].size() < 8; ++tries) {
        std::this_thread::sleep_for(50ms);
      }
      break;
    case Moment::kManualStartErase:
      for (int tries = 0; tries < 1200 && ReadTrace().find("No Mobile found!") == std::string::npos; ++tries) {
        std::this_thread::sleep_for(50ms);
      }
      std::this_thread::sleep_for(300ms);
      ASSERT_TRUE(display_.Click(window_, 291, 345));  // Continue: the port choice
      std::this_thread::sleep_for(300ms);
      ASSERT_TRUE(display_.Click(window_, 291, 345));  // Continue: the manual start on COM1
      ASSERT_TRUE(phone->WaitForMode(phonesim::Mode::kLoader, 60000));
      break;
  }
  run->Signal(row.signal);
  const Outcome outcome = Finish(*run);
  EXPECT_EQ(outcome.status, row.status) << outcome.output << outcome.trace;
  if (row.status == 31) {
    EXPECT_TRUE(phone->Report()["eeprom_writes"].empty()) << "the status record was written";
    EXPECT_TRUE(phone->Report()["blocks"].empty());
  } else {
    ExpectFlashHoldsContainerImage(*phone);
    EXPECT_NE(outcome.trace.find("Update success!!!\r\n"), std::string::npos);
    EXPECT_NE(outcome.output.find("cannot be interrupted now"), std::string::npos) << outcome.output;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Owner, WindowProgram,
    ::testing::Values(WindowRow{"CtrlCWhileSearching", SIGINT, Moment::kSearch, 31},
                      WindowRow{"TerminalClosedWhileTransferring", SIGHUP, Moment::kTransfer, 0},
                      WindowRow{"KillInAManualStartsErase", SIGTERM, Moment::kManualStartErase, 0}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
