// Every screen and both dialogs in Hebrew and in Arabic, checked at their
// pixels: texts around their points and not cut off, the agreement text
// right-aligned at x = 418 with Agree on the right, and the reading order of
// the lines that combine a text with a number or end a sentence.
#include <QRadioButton>

#include <string>
#include <vector>

#include "host/composed_lines.h"
#include "language_view.h"

namespace {

using screen::Align;
using uitest::DarkBox;
using uitest::DiffBox;

enum class Surface { View, Agreement, Close };

// What a second rendering changes, to find where a part of a line stands.
enum class Change {
  None,
  Numbers,    // two ports found and COM3 under test, then seven and COM8
  FinalStop,  // the error line's closing full stop, then a comma in its place
  Voltage,    // the voltage line's first digit
};
// Where the changed part must stand: a right-to-left reader starts on the right.
enum class Side { Any, Left, Right };

constexpr int kErrorLine1 = -1;
constexpr int kErrorLine2 = -2;

struct Placed {
  int line;  // table line, kErrorLine1 or kErrorLine2; 0: the composed line
  int x;
  int y;
  Align align = Align::Centre;
  std::string (*composed)(bool rightToLeft) = nullptr;
  Change change = Change::None;
  Side side = Side::Any;
  int from = 0;  // the columns looked at; `to` 0: up to the case's textRight
  int to = 0;
};

struct RightToLeftCase {
  const char* name;
  Surface surface;
  int step;
  int textRight;  // the drawn buttons start here
  std::vector<Placed> texts;
  int errorLine1 = 0;              // table line set as the first error line
  const char* errorLine2 = nullptr;
};

constexpr int kNone = 440;
constexpr int kSingle = 298;
constexpr int kPair = 249;

// A line of the agreement text, looked for inside the white box.
Placed AgreementLine(int n) { return {n, 418, 37 + 18 * (n - 66), Align::Right, nullptr, Change::None, Side::Any, 11, 419}; }

const RightToLeftCase kCases[] = {
    {"Initialisation", Surface::View, StepInitialisation, kNone, {{16, 220, 340}}},
    {"Language", Surface::View, StepLanguage, kSingle, {{2, 110, 320}}},
    {"Connect", Surface::View, StepConnect, kSingle, {{18, 130, 300}, {19, 130, 320}, {20, 130, 340}, {22, 130, 380}}},
    // Line 24 is followed by the count; the number of the port under test
    // comes before line 25, and the port's name before line 26.
    {"LookingForMobile", Surface::View, StepLookingForMobile, kNone,
     {{23, 220, 320},
      {0, 220, 340, Align::Centre, portCountLine, Change::Numbers, Side::Left},
      {0, 220, 360, Align::Centre, checkingPortLine, Change::Numbers, Side::Right}}},
    {"MobileFound", Surface::View, StepMobileFound, kNone,
     {{0, 220, 320, Align::Centre, phoneFoundLine, Change::Numbers, Side::Right}, {27, 220, 340}}},
    {"EraseFlash", Surface::View, StepEraseFlash, kNone, {{29, 220, 320}, {31, 220, 360}}},
    {"TransferSW", Surface::View, StepTransferSW, kNone, {{32, 220, 320}, {34, 220, 360}}},
    {"TestSW", Surface::View, StepTestSW, kNone, {{35, 220, 320}, {37, 220, 360}}},
    {"Ready", Surface::View, StepReady, kSingle, {{38, 110, 320}, {39, 110, 340}}},
    // A sentence ends on the left; a voltage reads left to right.
    {"ReadyWithError", Surface::View, StepReady, kSingle,
     {{kErrorLine1, 220, 300, Align::Centre, nullptr, Change::FinalStop, Side::Left, 0, 440}}, 20},
    {"LowBattery", Surface::View, StepReady, kSingle,
     {{kErrorLine1, 220, 300, Align::Centre, nullptr, Change::None, Side::Any, 0, 440},
      {kErrorLine2, 220, 320, Align::Centre, nullptr, Change::Voltage, Side::Left}},
     45, "3.550 V"},
    {"NoMobileFound", Surface::View, StepNoMobileFound, kPair, {{56, 110, 300}, {58, 110, 340}, {59, 110, 360}}},
    {"ManualStart", Surface::View, StepManualStart, kPair,
     {{60, 110, 300}, {61, 110, 320}, {62, 110, 340}, {63, 110, 360}}},
    {"ManualPreCheck", Surface::View, StepManualPreCheck, kNone, {{16, 220, 340}}},
    {"ManualOnOff", Surface::View, StepManualOnOff, kNone, {{64, 220, 340}}},
    // Agree right-aligned at 400 left of its radio at 405; Disagree
    // right-aligned at 205 left of its radio at 210; the text at 418.
    {"Agreement", Surface::Agreement, 0, 438,
     {{3, 215, 10},
      {4, 400, 312, Align::Right, nullptr, Change::None, Side::Any, 215, 404},
      {5, 205, 312, Align::Right, nullptr, Change::None, Side::Any, 0, 209},
      AgreementLine(66),  AgreementLine(68),  AgreementLine(69),
      AgreementLine(70), AgreementLine(71), AgreementLine(72),
      AgreementLine(74), AgreementLine(75), AgreementLine(76),
      AgreementLine(78), AgreementLine(79)}},
    {"CloseRefusal", Surface::Close, 0, 360, {{6, 180, 10}, {7, 180, 30}, {8, 180, 50}}},
};

struct Param {
  const char* language;
  RightToLeftCase screen;
};

void PrintTo(const Param& p, std::ostream* os) { *os << p.language << "_" << p.screen.name; }

std::vector<Param> AllParams() {
  std::vector<Param> params;
  for (const char* language : {"Hebrew", "Arabic"}) {
    for (const RightToLeftCase& c : kCases) params.push_back({language, c});
  }
  return params;
}

class RightToLeft : public uitest::LanguageViewTest, public ::testing::WithParamInterface<Param> {
 protected:
  void SetUp() override {
    LanguageViewTest::SetUp();
    portPresent[0] = true;
    portPresent[2] = true;
    SetNumbers(2, 2);
  }

  static void SetNumbers(int count, int index) {
    portCount = count;
    portIndex = index;
  }

  static QString Shown(const Placed& text) {
    if (text.composed) return screen::fromCodePage(text.composed(true));
    if (text.line == kErrorLine1) return screen::fromCodePage(errorLine1());
    if (text.line == kErrorLine2) return screen::fromCodePage(errorLine2());
    return screen::text(text.line);
  }

  static QFont FontOf(Surface surface, const Placed& text) {
    return screenFont(surface == Surface::Agreement && text.line >= 66 ? 14 : 16, 400);
  }

  QImage Render(const RightToLeftCase& c, const std::string& screenshot = {}) {
    switch (c.surface) {
      case Surface::View: view()->repaintView(); return Shot(screenshot);
      case Surface::Agreement: {
        CAgreementDlg dialog(view());
        return DialogShot(dialog, screenshot);
      }
      case Surface::Close: {
        CCloseDlg dialog(view());
        return DialogShot(dialog, screenshot);
      }
    }
    return {};
  }

  // The same screen with the part `change` names changed.
  QImage RenderChanged(const RightToLeftCase& c, Change change) {
    if (change == Change::Numbers) SetNumbers(7, 7);
    std::string stop = errorLine1();
    if (change == Change::FinalStop) {
      stop.back() = ',';
      setErrorLine1(stop);
    }
    if (change == Change::Voltage) setErrorLine2("8.550 V");
    return Render(c);
  }
};

TEST_P(RightToLeft, ScreenIsMirroredWhereItReadsRightToLeft) {
  const auto& [language, c] = GetParam();
  ShowIn(language, c.surface == Surface::View ? c.step : StepLanguage);
  ASSERT_TRUE(rightToLeftLayout());
  if (c.errorLine1 != 0) setErrorLine1(textLine(c.errorLine1));
  if (c.errorLine2 != nullptr) setErrorLine2(c.errorLine2);
  for (const Placed& text : c.texts) {
    if (text.change == Change::FinalStop) {
      ASSERT_EQ(errorLine1().back(), '.') << "no sentence that ends in a full stop";
    }
  }
  const QImage image = Render(c, std::string("rtl_") + language + "_" + c.name);

  for (const Placed& text : c.texts) {
    const QString shown = Shown(text);
    SCOPED_TRACE('"' + shown.toStdString() + "\" at y " + std::to_string(text.y));
    const int to = text.to > 0 ? text.to : c.textRight;
    const QRect box = DarkBox(image, text.y, text.from, to);
    ASSERT_FALSE(box.isEmpty()) << "nothing drawn";
    const int within = c.surface == Surface::View ? 440 : 0;
    if (text.align == Align::Right) {
      EXPECT_NEAR(box.right(), text.x - 1, 2) << "not right-aligned at " << text.x;
    }
    const QRect alone = uitest::AloneBox(FontOf(c.surface, text), text.x, text.y, shown, text.align, within, text.from, to);
    EXPECT_NEAR(box.left(), alone.left(), 1) << "not at its point, cut off or drawn over";
    EXPECT_NEAR(box.right(), alone.right(), 1) << "not at its point, cut off or drawn over";
    EXPECT_GE(box.left(), text.from);

    if (text.change == Change::None) continue;
    const QImage changed = RenderChanged(c, text.change);
    const QRect diff = DiffBox(image, changed, text.y, 0, 440);
    ASSERT_FALSE(diff.isEmpty()) << "the change is not drawn";
    if (text.side == Side::Left) {
      EXPECT_LT(diff.right(), box.center().x()) << "the changed part is not on the left";
      EXPECT_LE(diff.left(), box.left() + 3) << "the changed part is not at the left end";
    } else {
      EXPECT_GT(diff.left(), box.center().x()) << "the changed part is not on the right";
      EXPECT_GE(diff.right(), box.right() - 3) << "the changed part is not at the right end";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HebrewAndArabic, RightToLeft, ::testing::ValuesIn(AllParams()),
                         [](const auto& p) { return std::string(p.param.language) + "_" + p.param.screen.name; });

// The choices of the agreement are mirrored: their radios and the places a
// press on a label counts.
using RightToLeftAgreement = uitest::LanguageViewTest;

TEST_F(RightToLeftAgreement, AgreeStandsRightAndItsLabelChoosesIt) {
  ShowIn("Hebrew", StepLanguage);
  CAgreementDlg dialog(view());
  const QImage image = DialogShot(dialog);
  EXPECT_EQ(dialog.agreeRadio()->geometry(), QRect(405, 313, 15, 15));
  EXPECT_EQ(dialog.disagreeRadio()->geometry(), QRect(210, 313, 15, 15));
  const QRect agree = DarkBox(image, 312, 215, 404);
  const QRect disagree = DarkBox(image, 312, 0, 209);
  ASSERT_FALSE(agree.isEmpty());
  ASSERT_FALSE(disagree.isEmpty());
  EXPECT_GT(agree.left(), disagree.right()) << "Agree is not right of Disagree";

  uitest::Click(&dialog, QPoint(380, 320));  // on the word Agree, not on the radio
  EXPECT_TRUE(dialog.agreeRadio()->isChecked());
  EXPECT_TRUE(dialog.continueEnabled()) << "the release on the label counts";
  uitest::Click(&dialog, QPoint(150, 320));  // on Disagree
  EXPECT_TRUE(dialog.disagreeRadio()->isChecked());
  EXPECT_FALSE(dialog.agreeRadio()->isChecked());
  uitest::Click(&dialog, QPoint(60, 320));  // left of both labels: nothing
  EXPECT_TRUE(dialog.disagreeRadio()->isChecked());
}

}  // namespace
