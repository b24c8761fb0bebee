// The Win32 window of the Windows program files, under Wine on an X server of
// the test's own (Xvfb) with a window manager (openbox) that gives new
// windows the keyboard as a Windows desktop does: the owner's keys alone
// take a phone through a whole update; a second start raises the first
// window; a log-off is refused while the phone is being changed. The window
// writes a picture of each screen (UPDATETOOL_WINDOW_SNAPSHOTS), whose pixels
// are checked where the Linux window's tests check them; they stay in the
// build tree (windows-window-pictures/) to be looked at.
#include <algorithm>
#include <filesystem>
#include <thread>

#include "virtual_display.h"
#include "window_picture.h"
#include "windows_program_fixture.h"

namespace winetest {
namespace {

constexpr const char* kTitle = "R10/R11/R12/R12X UpdateTool V.";
// How long a key may take to act on the window.
constexpr auto kKeyTakesEffect = 20s;
// How often Return is tried on the result screen, which follows the update's last waits.
constexpr auto kResultScreenTry = 500ms;

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kLightGrey{0xDF, 0xDF, 0xDF};
constexpr Rgb kDarkGrey{0x80, 0x80, 0x80};
constexpr Rgb kR10Buttons{34, 49, 116};
constexpr Rgb kR05Buttons{51, 152, 203};

std::string Describe(Rgb colour) {
  return "(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," + std::to_string(colour.blue) +
         ")";
}

// Wine's name for a Linux path (its Z: drive).
std::string WindowsPath(const std::string& path) {
  std::string windows = "Z:" + path;
  for (char& c : windows) {
    if (c == '/') c = '\\';
  }
  return windows;
}

class WindowOnWine : public WindowsProgram {
 protected:
  void SetUp() override {
    WindowsProgram::SetUp();
    if (HasFatalFailure()) return;
    if (!e2e::VirtualDisplaysAvailable()) GTEST_SKIP() << "no Xvfb or xdotool";
    ASSERT_TRUE(display_.ok()) << "Xvfb did not start";
    ASSERT_TRUE(e2e::WindowManagerAvailable()) << "no window manager: install openbox (scripts/setup.sh)";
    ASSERT_TRUE(display_.StartWindowManager(dir_.File("wm-ready"), 10s)) << "openbox did not start";
    std::string error;
    ASSERT_TRUE(RestartWineServer(display_.Environment().substr(8), &error)) << error;
    serverOnDisplay_ = true;
    // Kept in the build tree, one folder per test, to be looked at.
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    pictures_ = std::filesystem::current_path() / "windows-window-pictures" / name;
    std::filesystem::remove_all(pictures_);
    std::filesystem::create_directories(pictures_);
  }

  void TearDown() override {
    runs_.clear();
    if (serverOnDisplay_) {
      // The terminal tests' server runs without a display.
      std::string error;
      EXPECT_TRUE(RestartWineServer("", &error)) << error;
    }
    WindowsProgram::TearDown();
  }

  ProgramRun& StartWindow(const std::string& program) {
    runs_.push_back(Start(program, {}, Input::kNone,
                          {display_.Environment(), "UPDATETOOL_WINDOW_SNAPSHOTS=" + WindowsPath(pictures_),
                           std::string(kShortWaits)}));
    return *runs_.back();
  }

  std::string ReadTrace() const { return e2e::ReadFile(dir_.File("QuorTest.txt")); }

  bool WaitForTrace(const std::string& text, std::chrono::milliseconds timeout) const {
    return e2e::WaitForFileText(dir_.File("QuorTest.txt"), text, timeout);
  }

  // The title of Windows' foreground window.
  std::string Foreground() {
    auto run = Start(TheSettings().desktopHelper, {"foreground"}, Input::kNone, {display_.Environment()});
    EXPECT_EQ(run->Wait(30s), 0);
    const std::vector<std::string> lines = Lines(run->Output());
    return lines.empty() ? std::string() : lines.front();
  }

  std::string PicturePath(const std::string& name) const { return pictures_ + "/" + name + ".bmp"; }

  bool WaitForPicture(const std::string& name, std::chrono::milliseconds timeout) const {
    return e2e::WaitUntil([&] { return std::filesystem::exists(PicturePath(name)); }, timeout);
  }

  // Return, space, Tab, space: the agreement opened from the language screen and given.
  void AgreeByKeys(const std::string& window) {
    ASSERT_TRUE(display_.WaitForFocus(window, kKeyTakesEffect)) << "the window did not take the keyboard";
    ASSERT_TRUE(display_.Type({"Return"}));
    const std::string dialog = display_.WaitForWindow("License", kKeyTakesEffect);
    ASSERT_FALSE(dialog.empty()) << "Return did not open the agreement";
    ASSERT_TRUE(display_.WaitForFocus(dialog, kKeyTakesEffect)) << "the agreement did not take the keyboard";
    ASSERT_TRUE(display_.Type({"space", "Tab", "space"}));
    ASSERT_TRUE(display_.WaitForNoWindow("License", kKeyTakesEffect)) << "the agreement stayed open";
    ASSERT_TRUE(WaitForTrace("Agree with license agreements!", kKeyTakesEffect));
  }

  // The window started and taken by keys alone to the search: Return, space,
  // Tab, space in the agreement, Return on the connection screen. R10
  // initialises first; R05 asks for the language and the agreement first.
  void SearchByKeys(const std::string& program, bool agreementFirst, std::string* window) {
    StartWindow(program);
    *window = display_.WaitForWindow(kTitle, 60s);
    ASSERT_FALSE(window->empty()) << "the window never showed";
    if (!agreementFirst) {
      ASSERT_TRUE(WaitForTrace("End Initialisation.", 60s)) << ReadTrace();
    }
    ASSERT_NO_FATAL_FAILURE(AgreeByKeys(*window));
    if (agreementFirst) {
      ASSERT_TRUE(WaitForTrace("End Initialisation.", 60s)) << ReadTrace();
    }
    ASSERT_TRUE(WaitForPicture("window-step2", kKeyTakesEffect)) << "no connection screen";
    ASSERT_TRUE(display_.WaitForFocus(*window, kKeyTakesEffect)) << "the keyboard did not come back to the window";
    ASSERT_TRUE(display_.Type({"Return"}));
    ASSERT_TRUE(WaitForTrace("Looking for mobile.", kKeyTakesEffect))
        << "Return on the connection screen started no search";
  }

  // Return on the result screen ends the program ("READY!!!" traced as it
  // goes); before that screen shows, after the update's last waits, it does nothing.
  void EndOnTheResultScreen(const std::string& window) {
    bool ended = false;
    for (int tries = 0; tries < 60 && !ended; ++tries) {
      ASSERT_TRUE(display_.WaitForFocus(window, kKeyTakesEffect)) << "the window lost the keyboard";
      ASSERT_TRUE(display_.Type({"Return"}));
      ended = WaitForTrace("READY!!!", kResultScreenTry);
    }
    ASSERT_TRUE(ended) << "Return on the result screen did not end the program";
  }

  e2e::VirtualDisplay display_;
  std::string pictures_;
  std::vector<std::unique_ptr<ProgramRun>> runs_;
  bool serverOnDisplay_ = false;
};

// The raised frames of a drawn button whose fill starts at (x, y), and its fill.
void ExpectRaisedButton(const WindowPicture& picture, int fillX, int fillY, Rgb fill, const std::string& where) {
  const int x = fillX - 2;
  const int y = fillY - 2;
  EXPECT_EQ(picture.at(x + 1, y), kWhite) << where << ": outer top edge";
  EXPECT_EQ(picture.at(x + 79, y + 41), kBlack) << where << ": outer bottom-right corner";
  EXPECT_EQ(picture.at(x + 1, y + 1), kLightGrey) << where << ": inner top-left";
  EXPECT_EQ(picture.at(x + 78, y + 40), kDarkGrey) << where << ": inner bottom-right";
  for (const auto& [px, py] : {std::pair{fillX, fillY}, std::pair{fillX + 75, fillY + 37}}) {
    EXPECT_EQ(picture.at(px, py), fill) << where << ": fill at " << px << "," << py << " is "
                                        << Describe(picture.at(px, py));
  }
}

// Dark pixels (text, black or greyed) in the rows from `top` for `rows` rows.
bool HasTextIn(const WindowPicture& picture, int top, int rows, int left = 0, int right = 440) {
  for (int y = top; y < top + rows; ++y) {
    for (int x = left; x < right; ++x) {
      const Rgb c = picture.at(x, y);
      if (c.red + c.green + c.blue <= 3 * 0x80) return true;
    }
  }
  return false;
}

enum class Buttons { None, Single, Pair };

struct StepLook {
  int step;
  Buttons buttons;
  bool bar;        // the progress bar shows, filled at its start
  int textRow;     // a row with a line of text, or -1
};

// What each screen of the update shows, as the Linux window's screen tests check it.
constexpr StepLook kLooks[] = {
    {1, Buttons::Single, false, 320},  // language
    {2, Buttons::Single, false, 300},  // connection
    {3, Buttons::None, false, 320},    // searching
    {5, Buttons::None, true, 320},     // erasing
    {6, Buttons::None, true, 320},     // transferring
    {7, Buttons::None, true, 320},     // testing
    {8, Buttons::Single, false, 320},  // the result
    {10, Buttons::Pair, false, 300},   // no phone found
    {11, Buttons::Pair, false, 300},   // manual start
    {12, Buttons::None, false, 340},   // manual start: the pre-check
    {13, Buttons::None, false, 340},   // manual start: "press the ON/OFF key"
    {0, Buttons::None, false, -1},     // initialisation
    {4, Buttons::None, false, 320},    // the phone found
};

void ExpectScreen(const WindowPicture& picture, const StepLook& look, Rgb buttons, bool whiteBands) {
  const std::string where = "step " + std::to_string(look.step);
  ASSERT_TRUE(picture.ok()) << where << ": no picture";
  // The view's 433 rows, and the status bar below them.
  EXPECT_GT(picture.height(), 433) << where;
  EXPECT_GE(picture.width(), 440) << where;
  if (whiteBands) {
    for (const auto& [x, y] : {std::pair{1, 286}, std::pair{438, 290}, std::pair{438, 397}, std::pair{1, 428}}) {
      EXPECT_EQ(picture.at(x, y), kWhite) << where << ": at " << x << "," << y << " " << Describe(picture.at(x, y));
    }
  }
  switch (look.buttons) {
    case Buttons::None:
      EXPECT_NE(picture.at(303, 327), buttons) << where;
      EXPECT_NE(picture.at(254, 327), buttons) << where;
      break;
    case Buttons::Single: ExpectRaisedButton(picture, 302, 326, buttons, where); break;
    case Buttons::Pair:
      ExpectRaisedButton(picture, 253, 326, buttons, where + " left");
      ExpectRaisedButton(picture, 348, 326, buttons, where + " right");
      break;
  }
  if (look.bar) {
    // The bar's frame, and its start filled in the variant's colour or still empty
    // (the picture is the step's last one, taken at whatever percentage it had).
    EXPECT_NE(picture.at(15, 410), kWhite) << where << ": the bar's frame";
    const Rgb start = picture.at(17, 410);
    EXPECT_TRUE(start == buttons || start == kWhite) << where << ": the bar's start is " << Describe(start);
  }
  if (look.textRow >= 0) {
    EXPECT_TRUE(HasTextIn(picture, look.textRow, 20, 0, 250)) << where << ": no text";
  }
}

struct VariantRow {
  const char* name;
  bool r05;
  friend void PrintTo(const VariantRow& row, std::ostream* os) { *os << row.name; }
};

class WindowUpdate : public WindowOnWine, public ::testing::WithParamInterface<VariantRow> {};

// The keyboard road as an owner on Windows takes it: Return on the language
// screen, space on Agree, Tab to Continue, space, Return on the connection
// screen, Return on the result.
TEST_P(WindowUpdate, KeysAloneUpdateThePhoneAndEveryScreenIsDrawnAtItsPixels) {
  const bool r05 = GetParam().r05;
  phonesim::Simulator* phone = AddPhone("{}", 1);
  ASSERT_NE(phone, nullptr);
  std::string window;
  ASSERT_NO_FATAL_FAILURE(SearchByKeys(r05 ? TheSettings().r05Program : TheSettings().testProgram, r05, &window));
  ASSERT_TRUE(WaitForTrace("Update success!!!", kRunLimit)) << ReadTrace();
  ASSERT_NO_FATAL_FAILURE(EndOnTheResultScreen(window));
  EXPECT_EQ(runs_.back()->Wait(kKeyTakesEffect), 0) << runs_.back()->Output();
  phone->Stop();
  ExpectFlashHoldsImageOf(*phone, r05 ? TheSettings().r05ContainerJson : TheSettings().containerJson);

  const Rgb buttons = r05 ? kR05Buttons : kR10Buttons;
  for (const StepLook& look : kLooks) {
    if (look.step >= 10) continue;  // not on this road
    ExpectScreen(WindowPicture(PicturePath("window-step" + std::to_string(look.step))), look, buttons, !r05);
  }
  // The agreement: Continue raised with its label, the text in its white box.
  const WindowPicture agreement(PicturePath("agreement"));
  ASSERT_TRUE(agreement.ok());
  EXPECT_EQ(agreement.width(), 438);
  EXPECT_EQ(agreement.height(), 400);
  EXPECT_EQ(agreement.at(174, 340), kWhite) << "Continue's outer top edge";
  EXPECT_EQ(agreement.at(173 + 74, 340 + 22), kBlack) << "Continue's outer bottom-right corner";
  EXPECT_TRUE(HasTextIn(agreement, 343, 16, 176, 246)) << "Continue has no label";
  EXPECT_EQ(agreement.at(20, 60), kWhite) << "the agreement's white box";
  EXPECT_TRUE(HasTextIn(agreement, 40, 250, 12, 418)) << "the agreement's text";
}

INSTANTIATE_TEST_SUITE_P(Variant, WindowUpdate,
                         ::testing::Values(VariantRow{"UpdateTool", false}, VariantRow{"R05", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// A phone that is switched off: the search finds none and ends on its screen
// with the manual start beside the retry; Tab reaches it and space takes it;
// space takes the port (the keyboard stays on Continue: Return is Exit
// there); the pre-check hears nothing, the window asks for the phone to be
// switched on, and the update runs. The screens of that road drawn.
TEST_F(WindowOnWine, ASwitchedOffPhoneIsUpdatedByTheManualStartWithTheKeys) {
  phonesim::Simulator* phone = AddPhone(R"({"initial_mode": "silent"})", 1);
  ASSERT_NE(phone, nullptr);
  std::string window;
  ASSERT_NO_FATAL_FAILURE(SearchByKeys(TheSettings().testProgram, false, &window));
  ASSERT_TRUE(WaitForPicture("window-step10", kRunLimit)) << ReadTrace();
  ExpectScreen(WindowPicture(PicturePath("window-step10")), kLooks[7], kR10Buttons, true);
  ASSERT_TRUE(display_.WaitForFocus(window, kKeyTakesEffect));
  ASSERT_TRUE(display_.Type({"Tab", "Tab", "space"}));
  ASSERT_TRUE(WaitForPicture("window-step11", kKeyTakesEffect)) << ReadTrace();
  ExpectScreen(WindowPicture(PicturePath("window-step11")), kLooks[8], kR10Buttons, true);
  ASSERT_TRUE(display_.Type({"space"}));
  ASSERT_TRUE(WaitForTrace("Update success!!!", kRunLimit)) << ReadTrace();
  for (const int look : {9, 10}) {
    ExpectScreen(WindowPicture(PicturePath("window-step" + std::to_string(kLooks[look].step))), kLooks[look],
                 kR10Buttons, true);
  }
  ASSERT_NO_FATAL_FAILURE(EndOnTheResultScreen(window));
  EXPECT_EQ(runs_.back()->Wait(kKeyTakesEffect), 0) << runs_.back()->Output();
  phone->Stop();
  ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
}

// The language list walked with the keys from its first entry to its last:
// every language of the program is offered (Wine draws every script with the
// fonts setup.sh installs), and each one's screen is drawn in it, the
// right-to-left ones included. The pictures stay in the build tree as
// language-<table>.bmp.
TEST_F(WindowOnWine, EveryLanguageOfTheListIsDrawnWhenChosenWithTheKeys) {
  StartWindow(TheSettings().testProgram);
  const std::string window = display_.WaitForWindow(kTitle, 60s);
  ASSERT_FALSE(window.empty()) << "the window never showed";
  ASSERT_TRUE(WaitForTrace("End Initialisation.", 60s)) << ReadTrace();
  ASSERT_TRUE(WaitForPicture("window-step1", kKeyTakesEffect));
  ASSERT_TRUE(display_.WaitForFocus(window, kKeyTakesEffect));
  // Tab goes to the list; Home picks its first entry, Down each next one.
  ASSERT_TRUE(display_.Type({"Tab"}));
  constexpr const char* kChosen = "Select language text: ";
  auto chosen = [this, kChosen] {
    std::vector<std::string> tables;
    const std::string trace = ReadTrace();
    for (size_t at = trace.find(kChosen); at != std::string::npos; at = trace.find(kChosen, at + 1)) {
      const size_t start = at + std::string(kChosen).size();
      tables.push_back(trace.substr(start, trace.find_first_of("\r\n", start) - start));
    }
    return tables;
  };
  std::string previous;
  std::vector<std::string> seen;
  for (int entry = 0; entry < 40; ++entry) {
    const size_t before = chosen().size();
    ASSERT_TRUE(display_.Type({entry == 0 ? "Home" : "Down"}));
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (chosen().size() == before && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
    if (chosen().size() == before) break;  // past the last entry
    const std::string table = chosen().back();
    // The picture of the screen in that language, once it is written.
    std::string shown;
    while (std::chrono::steady_clock::now() < deadline + 5s) {
      std::this_thread::sleep_for(100ms);
      shown = e2e::ReadFile(PicturePath("window-step1"));
      if (!shown.empty() && shown != previous) break;
    }
    ASSERT_TRUE(shown != previous) << table << ": the screen did not change";
    previous = shown;
    const std::string kept = pictures_ + "/language-" + table.substr(0, table.find('.')) + ".bmp";
    std::filesystem::copy_file(PicturePath("window-step1"), kept, std::filesystem::copy_options::overwrite_existing);
    const WindowPicture picture(kept);
    ASSERT_TRUE(picture.ok()) << table;
    EXPECT_TRUE(HasTextIn(picture, 320, 24, 0, 298)) << table << ": no prompt";
    ExpectRaisedButton(picture, 302, 326, kR10Buttons, table);
    seen.push_back(table);
  }
  std::sort(seen.begin(), seen.end());
  seen.erase(std::unique(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.size(), 30u) << "languages offered";
  // Chosen, the language stays: the agreement opens in it.
  ASSERT_TRUE(display_.Type({"Return"}));
  EXPECT_FALSE(display_.WaitForWindow("License", kKeyTakesEffect).empty());
}

TEST_F(WindowOnWine, ASecondStartRaisesTheFirstWindowAndMakesNoneOfItsOwn) {
  ProgramRun& first = StartWindow(TheSettings().testProgram);
  const std::string window = display_.WaitForWindow(kTitle, 60s);
  ASSERT_FALSE(window.empty()) << "the window never showed";
  ASSERT_TRUE(WaitForTrace("End Initialisation.", 60s)) << ReadTrace();
  // The owner works in another program meanwhile.
  runs_.push_back(Start(TheSettings().desktopHelper, {"other-window", "Another program", "60"}, Input::kNone,
                        {display_.Environment()}));
  const std::string other = display_.WaitForWindow("Another program", kKeyTakesEffect);
  ASSERT_FALSE(other.empty()) << "the other program's window never showed";
  ASSERT_EQ(Foreground(), "Another program");

  ProgramRun& second = StartWindow(TheSettings().testProgram);
  EXPECT_EQ(second.Wait(60s), 0) << second.Output();
  // Windows' foreground window, not the X focus: under Wine the X focus
  // follows only where the window manager lets a program take it (openbox
  // refuses a program that steals the focus; Windows lets the program the
  // owner just started hand it on).
  EXPECT_EQ(Foreground().rfind(kTitle, 0), 0u) << "the first window was not brought to the front";
  EXPECT_EQ(display_.VisibleWindows(kTitle).size(), 1u) << "the second start made a window";
  // The first one goes on: it still answers, and closes on the language screen.
  ASSERT_TRUE(display_.Key(window, "alt+F4"));
  EXPECT_EQ(first.Wait(kKeyTakesEffect), 0) << first.Output();
  EXPECT_NE(ReadTrace().find("BREAK at the Beginning"), std::string::npos) << ReadTrace();
}

// What a screen reader gets: the drawn texts as static texts, the drawn
// buttons as push buttons it can press, the list named by its prompt, the
// agreement's choices by their labels and Continue unavailable until one is
// made. (Under Wine the controls' own objects report the generic role
// "client"; Windows names them combo box and radio button.)
TEST_F(WindowOnWine, AScreenReaderNamesTheDrawnItemsAndPressesStart) {
  ProgramRun& run = StartWindow(TheSettings().testProgram);
  const std::string window = display_.WaitForWindow(kTitle, 60s);
  ASSERT_FALSE(window.empty()) << "the window never showed";
  ASSERT_TRUE(WaitForTrace("End Initialisation.", 60s)) << ReadTrace();
  ASSERT_TRUE(WaitForPicture("window-step1", kKeyTakesEffect));
  auto reader = [this](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "reader");
    auto helper = Start(TheSettings().desktopHelper, std::move(arguments), Input::kNone, {display_.Environment()});
    EXPECT_EQ(helper->Wait(60s), 0) << helper->Output();
    return Lines(helper->Output());
  };
  auto joined = [](const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  };
  auto has = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  };
  auto named = [](const std::vector<std::string>& lines, const std::string& name) {
    return std::count_if(lines.begin(), lines.end(), [&name](const std::string& line) {
      return line.size() > name.size() && line.compare(line.size() - name.size(), name.size(), name) == 0;
    });
  };

  const std::vector<std::string> view = reader({kTitle, "UpdateToolView", "Start"});
  EXPECT_TRUE(has(view, "static text: " + English(2))) << joined(view);
  EXPECT_TRUE(has(view, "push button: " + English(10))) << joined(view);
  EXPECT_EQ(named(view, ": " + English(2)), 2) << "the list is not named by its prompt\n" << joined(view);
  ASSERT_FALSE(display_.WaitForWindow("License", kKeyTakesEffect).empty()) << "the reader's press of Start did nothing";

  const std::vector<std::string> agreement = reader({"License", "UpdateToolDialog"});
  EXPECT_TRUE(has(agreement, "push button: Continue (unavailable)")) << joined(agreement);
  EXPECT_EQ(named(agreement, ": Agree"), 1) << joined(agreement);
  EXPECT_EQ(named(agreement, ": Disagree"), 1) << joined(agreement);
  ASSERT_TRUE(display_.WaitForFocus(display_.WaitForWindow("License", kKeyTakesEffect), kKeyTakesEffect));
  ASSERT_TRUE(display_.Type({"space"}));
  const auto deadline = std::chrono::steady_clock::now() + kKeyTakesEffect;
  std::vector<std::string> agreed;
  do {
    agreed = reader({"License", "UpdateToolDialog"});
  } while (!has(agreed, "push button: Continue") && std::chrono::steady_clock::now() < deadline);
  EXPECT_TRUE(has(agreed, "push button: Continue")) << "Continue stayed unavailable\n" << joined(agreed);
  ASSERT_TRUE(display_.Type({"Escape"}));
  ASSERT_TRUE(display_.WaitForNoWindow("License", kKeyTakesEffect));
  ASSERT_TRUE(display_.Key(window, "alt+F4"));
  EXPECT_EQ(run.Wait(kKeyTakesEffect), 0) << run.Output();
}

// A log-off asked while the flash is erased: the refusal shows, the owner
// closes it, the desktop is told no, and the update goes on to its end.
TEST_F(WindowOnWine, ALogOffWhileThePhoneIsChangedIsRefusedAndTheUpdateGoesOn) {
  phonesim::Simulator* phone = AddPhone(R"({"timing": {"erase_step_ms": 500}})", 1);
  ASSERT_NE(phone, nullptr);
  std::string window;
  ASSERT_NO_FATAL_FAILURE(SearchByKeys(TheSettings().testProgram, false, &window));
  ProgramRun& run = *runs_.back();
  ASSERT_TRUE(WaitForPicture("window-step5", kRunLimit)) << ReadTrace();

  runs_.push_back(Start(TheSettings().desktopHelper, {"end-session", kTitle}, Input::kNone, {display_.Environment()}));
  ProgramRun& query = *runs_.back();
  const std::string refusal = display_.WaitForWindow("Close", kKeyTakesEffect);
  ASSERT_FALSE(refusal.empty()) << "no refusal shown";
  ASSERT_TRUE(WaitForPicture("close", kKeyTakesEffect));
  const WindowPicture close(PicturePath("close"));
  ASSERT_TRUE(close.ok());
  EXPECT_EQ(close.width(), 360);
  EXPECT_EQ(close.height(), 150);
  EXPECT_EQ(close.at(144, 90), kWhite) << "Cancel's outer top edge";
  EXPECT_TRUE(HasTextIn(close, 10, 60, 0, 360)) << "the refusal's lines";
  ASSERT_TRUE(display_.WaitForFocus(refusal, kKeyTakesEffect)) << "the refusal did not take the keyboard";
  ASSERT_TRUE(display_.Type({"Return"}));
  EXPECT_EQ(query.Wait(kKeyTakesEffect), 0) << query.Output();
  EXPECT_EQ(Lines(query.Output()), std::vector<std::string>{"refused"}) << query.Output();
  EXPECT_NE(ReadTrace().find("Exit Windows Query Deny"), std::string::npos) << ReadTrace();

  ASSERT_TRUE(WaitForTrace("Update success!!!", kRunLimit)) << ReadTrace();
  ASSERT_NO_FATAL_FAILURE(EndOnTheResultScreen(window));
  EXPECT_EQ(run.Wait(kKeyTakesEffect), 0) << run.Output();
  phone->Stop();
  ExpectFlashHoldsImageOf(*phone, TheSettings().containerJson);
}

}  // namespace
}  // namespace winetest
