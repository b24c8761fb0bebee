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

// The program's window on an X server of the test's own.
class WindowOnDisplay : public UpdateProgram {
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

  std::string ReadTrace() const { return e2e::ReadFile(dir_.File("QuorTest.txt")); }

  bool WaitForTrace(const std::string& line, std::chrono::milliseconds timeout) const {
    return e2e::WaitForFileText(dir_.File("QuorTest.txt"), line, timeout);
  }

  VirtualDisplay display_;
};

class WindowProgram : public WindowOnDisplay, public ::testing::WithParamInterface<WindowRow> {
 protected:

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

// The keys alone, as an owner at a desktop types them: Return opens the
// agreement, space agrees, one Tab reaches Continue, space presses it, and
// the connection screen waits for its own Return, which starts the search.
// Under a window manager, and without one, where the window itself takes the
// keyboard when it shows and when the agreement closes.
struct KeyboardRow {
  const char* name;
  bool windowManager;

  friend void PrintTo(const KeyboardRow& row, std::ostream* os) { *os << row.name; }
};

// How long a key may take to act on the window.
constexpr auto kKeyTakesEffect = 20s;
// A search started by mistake has traced its first line well within this.
constexpr auto kSearchWouldHaveBegun = 1500ms;
// How often Return is tried on the result screen, which follows the update's last waits.
constexpr auto kResultScreenTry = 500ms;

class WindowKeyboard : public WindowOnDisplay, public ::testing::WithParamInterface<KeyboardRow> {
 protected:
  void SetUp() override {
    WindowOnDisplay::SetUp();
    if (IsSkipped() || HasFatalFailure() || !GetParam().windowManager) return;
    ASSERT_TRUE(e2e::WindowManagerAvailable()) << "no window manager: install openbox (scripts/setup.sh)";
    ASSERT_TRUE(display_.StartWindowManager(dir_.File("wm-ready"), 10s)) << "openbox did not start";
  }
};

TEST_P(WindowKeyboard, ReturnSpaceTabSpaceReturnAgreesThenSearchesFromTheConnectionScreen) {
  phonesim::Simulator* phone = AddPhone("{}");
  auto run = StartWindow();
  const std::string window = display_.WaitForWindow(kTitle, 60s);
  ASSERT_FALSE(window.empty()) << "the window never showed";
  ASSERT_TRUE(WaitForTrace("End Initialisation.", 60s));
  ASSERT_TRUE(display_.WaitForFocus(window, kKeyTakesEffect)) << "the window did not take the keyboard";

  ASSERT_TRUE(display_.Type({"Return"}));
  const std::string dialog = display_.WaitForWindow("License", kKeyTakesEffect);
  ASSERT_FALSE(dialog.empty()) << "Return did not open the agreement";
  ASSERT_TRUE(display_.WaitForFocus(dialog, kKeyTakesEffect)) << "the agreement did not take the keyboard";
  ASSERT_TRUE(display_.Type({"space", "Tab", "space"}));
  ASSERT_TRUE(display_.WaitForNoWindow("License", kKeyTakesEffect)) << "the agreement stayed open";
  ASSERT_TRUE(display_.WaitForFocus(window, kKeyTakesEffect)) << "the keyboard did not come back to the window";
  ASSERT_TRUE(WaitForTrace("Agree with license agreements!", kKeyTakesEffect));
  // The space that closed the agreement pressed nothing behind it, nor did
  // the Return that opened it go on to start the search.
  std::this_thread::sleep_for(kSearchWouldHaveBegun);
  EXPECT_EQ(ReadTrace().find("Looking for mobile."), std::string::npos)
      << "the search started before the last Return";

  ASSERT_TRUE(display_.Type({"Return"}));
  ASSERT_TRUE(WaitForTrace("Looking for mobile.", kKeyTakesEffect))
      << "Return on the connection screen started no search";
  ASSERT_TRUE(WaitForTrace("Update success!!!", e2e::kRunLimit)) << ReadTrace();
  // Return on the result screen ends the program ("READY!!!" traced as it
  // goes); before that screen shows, after the update's last waits, it does nothing.
  bool ended = false;
  for (int tries = 0; tries < 60 && !ended; ++tries) {
    ASSERT_TRUE(display_.Type({"Return"}));
    ended = WaitForTrace("READY!!!", kResultScreenTry);
  }
  ASSERT_TRUE(ended) << "Return on the result screen did not end the program";
  EXPECT_EQ(run->Wait(kKeyTakesEffect), 0) << run->Output();
  phone->Stop();
  ExpectFlashHoldsContainerImage(*phone);
}

INSTANTIATE_TEST_SUITE_P(Owner, WindowKeyboard,
                         ::testing::Values(KeyboardRow{"UnderAWindowManager", true},
                                           KeyboardRow{"WithoutAWindowManager", false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
