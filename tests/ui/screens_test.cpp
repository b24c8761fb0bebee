// Every screen of the step table, rendered offscreen and checked at its
// pixels: texts around their reference points, the white bands, the drawn
// buttons, the progress bar and the list. Each screen is also saved as a PNG.
#include <QComboBox>
#include <QProgressBar>

#include <optional>
#include <vector>

#include "host/composed_lines.h"
#include "ui/r05_view.h"
#include "ui_fixture.h"

namespace {

using screen::Align;
using uitest::DarkBox;

enum class Bar { Hidden, Shown };
enum class ButtonSet { None, Single, Pair };

// A text the screen shows: table line n (0 for a composed line given as `composed`).
struct TextAt {
  int line;
  int x;
  int y;
  std::string (*composed)(bool rightToLeft) = nullptr;
};

struct ScreenCase {
  const char* name;
  int step;
  std::optional<int> before;  // the step shown first (the bar is "unchanged" in StepTestSW)
  Bar bar;
  bool list;
  ButtonSet buttons;
  int singleLabel;
  bool percent;
  std::vector<TextAt> texts;
};

QString TextOf(const TextAt& text) {
  return text.composed ? screen::fromCodePage(text.composed(false)) : screen::text(text.line);
}

const ScreenCase kScreens[] = {
    {"Initialisation", StepInitialisation, {}, Bar::Hidden, false, ButtonSet::None, 0, false, {{16, 220, 340}}},
    {"Language", StepLanguage, {}, Bar::Hidden, true, ButtonSet::Single, 10, false, {{2, 110, 320}}},
    {"Connect", StepConnect, {}, Bar::Hidden, false, ButtonSet::Single, 11, false,
     {{18, 130, 300}, {19, 130, 320}, {20, 130, 340}, {22, 130, 380}}},
    {"LookingForMobile", StepLookingForMobile, {}, Bar::Shown, false, ButtonSet::None, 0, true,
     {{23, 220, 320}, {0, 220, 340, portCountLine}, {0, 220, 360, checkingPortLine}}},
    {"MobileFound", StepMobileFound, {}, Bar::Hidden, false, ButtonSet::None, 0, false,
     {{0, 220, 320, phoneFoundLine}, {27, 220, 340}}},
    {"EraseFlash", StepEraseFlash, {}, Bar::Shown, false, ButtonSet::None, 0, true, {{29, 220, 320}, {31, 220, 360}}},
    {"TransferSW", StepTransferSW, {}, Bar::Shown, false, ButtonSet::None, 0, true, {{32, 220, 320}, {34, 220, 360}}},
    {"TestSW", StepTestSW, StepTransferSW, Bar::Shown, false, ButtonSet::None, 0, true,
     {{35, 220, 320}, {37, 220, 360}}},
    {"Ready", StepReady, {}, Bar::Hidden, false, ButtonSet::Single, 11, false, {{38, 110, 320}, {39, 110, 340}}},
    {"NoMobileFound", StepNoMobileFound, {}, Bar::Hidden, false, ButtonSet::Pair, 0, false,
     {{56, 110, 300}, {58, 110, 340}, {59, 110, 360}}},
    {"ManualStart", StepManualStart, {}, Bar::Hidden, true, ButtonSet::Pair, 0, false,
     {{60, 110, 300}, {61, 110, 320}, {62, 110, 340}, {63, 110, 360}}},
    {"ManualPreCheck", StepManualPreCheck, {}, Bar::Hidden, false, ButtonSet::None, 0, false, {{16, 220, 340}}},
    {"ManualOnOff", StepManualOnOff, {}, Bar::Hidden, false, ButtonSet::None, 0, false, {{64, 220, 340}}},
};

void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }

class Screen : public uitest::ViewTest, public ::testing::WithParamInterface<ScreenCase> {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    portCount = 2;
    portIndex = 2;  // COM3
    portPresent[0] = true;
    portPresent[2] = true;
  }
};

// The raised frames of a drawn button whose fill starts at `fill`.
void ExpectRaisedButton(const QImage& image, QPoint fill) {
  const int x = fill.x() - 2;
  const int y = fill.y() - 2;
  EXPECT_EQ(image.pixel(x + 1, y), qRgb(255, 255, 255)) << "outer top edge";
  EXPECT_EQ(image.pixel(x + 79, y + 41), qRgb(0, 0, 0)) << "outer bottom-right corner";
  EXPECT_EQ(image.pixel(x + 1, y + 1), screen::kLightGrey.rgb()) << "inner top-left";
  EXPECT_EQ(image.pixel(x + 78, y + 40), screen::kDarkGrey.rgb()) << "inner bottom-right";
  for (QPoint inside : {QPoint(fill.x(), fill.y()), QPoint(fill.x() + 75, fill.y() + 37), QPoint(fill.x() + 3, 360)}) {
    EXPECT_EQ(image.pixel(inside), screen::buttonColour().rgb()) << "fill at " << inside.x() << "," << inside.y();
  }
}

// A white label drawn around (x, 337) inside the button.
void ExpectLabel(const QImage& image, const QString& label, int x) {
  QRect box;
  for (int py = 337; py < 353; ++py) {
    for (int px = x - 37; px < x + 37; ++px) {
      if (qGray(image.pixel(px, py)) > 200) box = box.united(QRect(px, py, 1, 1));
    }
  }
  ASSERT_FALSE(box.isEmpty()) << "no label " << label.toStdString();
  EXPECT_NEAR(box.center().x(), x, 3) << label.toStdString();
}

TEST_P(Screen, IsDrawnAtItsPixels) {
  const ScreenCase& c = GetParam();
  ShowAt(c.before.value_or(c.step));
  if (c.before) SetStep(c.step);
  if (c.step == StepManualStart) {
    view()->choiceList()->move(35, 390);
    view()->model().fillChoiceList();
  }
  const QImage image = Shot(std::string("screen_") + c.name);

  // White bands below the background picture and beside the logo.
  for (QPoint white : {QPoint(1, 286), QPoint(438, 290), QPoint(438, 397), QPoint(1, 428), QPoint(349, 428)}) {
    EXPECT_EQ(image.pixel(white), qRgb(255, 255, 255)) << "at " << white.x() << "," << white.y();
  }

  // Texts around their reference points; rows beside buttons are looked at left of them.
  const int textRight = c.buttons == ButtonSet::Pair ? 249 : c.buttons == ButtonSet::Single ? 298 : 440;
  for (const TextAt& text : c.texts) {
    const QString shown = TextOf(text);
    const QRect box = DarkBox(image, text.y, 0, textRight);
    ASSERT_FALSE(box.isEmpty()) << c.name << ": nothing at y " << text.y << " for \"" << shown.toStdString() << "\"";
    const QRect expected = Expected(shown, text.x, text.y);
    EXPECT_NEAR(box.center().x(), expected.center().x(), 4) << shown.toStdString();
    EXPECT_GE(box.left(), 0) << shown.toStdString();
    EXPECT_NEAR(box.width(), Expected(shown.trimmed(), 0, 0).width(), 4) << shown.toStdString();
    EXPECT_GE(box.top(), expected.top()) << shown.toStdString();
  }

  switch (c.buttons) {
    case ButtonSet::None:
      EXPECT_NE(image.pixel(303, 327), screen::buttonColour().rgb());
      EXPECT_NE(image.pixel(254, 327), screen::buttonColour().rgb());
      break;
    case ButtonSet::Single:
      ExpectRaisedButton(image, CR05View::kSingleFill.topLeft());
      ExpectLabel(image, screen::text(c.singleLabel), 340);
      break;
    case ButtonSet::Pair:
      ExpectRaisedButton(image, CR05View::kLeftFill.topLeft());
      ExpectRaisedButton(image, CR05View::kRightFill.topLeft());
      ExpectLabel(image, screen::text(11), 291);
      ExpectLabel(image, screen::text(12), 386);
      break;
  }

  QProgressBar* bar = view()->progressBar();
  EXPECT_EQ(bar->geometry(), QRect(15, 400, 300, 20));
  EXPECT_EQ(bar->isVisible(), c.bar == Bar::Shown);
  if (c.bar == Bar::Shown && bar->value() > 5) {
    EXPECT_EQ(image.pixel(17, 410), screen::buttonColour().rgb()) << "the bar's filled part";
    EXPECT_EQ(image.pixel(312, 410), qRgb(255, 255, 255)) << "the bar's empty part";
  }
  EXPECT_EQ(view()->choiceList()->isVisible(), c.list);

  const QRect percent = DarkBox(image, 400, 316, 350);
  if (c.percent) {
    ASSERT_FALSE(percent.isEmpty()) << "no percentage";
    EXPECT_NEAR(percent.center().x(), CR05View::kPercentPoint.x(), 3);
  } else if (c.bar == Bar::Hidden) {
    EXPECT_TRUE(percent.isEmpty()) << "a percentage where none belongs";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryStep, Screen, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return std::string(p.param.name); });

using ScreenDetails = uitest::ViewTest;

// In rows marked E the error lines stand at (220, 300) and (220, 320) in place of the screen's own lines.
TEST_F(ScreenDetails, ErrorLinesReplaceTheScreensOwnLines) {
  for (const int step : {StepConnect, StepReady, StepEraseFlash, StepManualStart}) {
    SCOPED_TRACE(updateStepName(step));
    ShowAt(step);
    view()->choiceList()->move(35, 390);  // where the port choice has it
    setErrorLine1(textLine(42));
    setErrorLine2("Lib Error 2a0b");
    view()->repaintView();
    const QImage image = Shot(std::string("screen_error_") + updateStepName(step));
    const int right = step == StepManualStart ? 249 : step == StepEraseFlash ? 440 : 298;
    // The first row lies above the buttons; beside them only the left edge is looked at.
    const QRect first = DarkBox(image, 300, 0, 440);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_NEAR(first.center().x(), 220, 4);
    EXPECT_NEAR(first.width(), Expected(screen::text(42), 0, 0).width(), 4);
    const QRect second = DarkBox(image, 320, 0, right);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_NEAR(second.left(), Expected("Lib Error 2a0b", 220, 320).left(), 3);
    EXPECT_TRUE(DarkBox(image, 340, 0, right).isEmpty()) << "a line of the screen's own beside the error";
    EXPECT_TRUE(DarkBox(image, 360, 0, right).isEmpty()) << "a line of the screen's own beside the error";
    frame_.reset();
    setErrorLine1({});
  }
}

// The search screen's composed lines, as drawn and as composed in both directions.
TEST_F(ScreenDetails, ComposedLinesForTwoPortsAndComThree) {
  portCount = 2;
  portIndex = 2;
  ShowAt(StepLookingForMobile);
  EXPECT_EQ(portCountLine(false), " 2 " + textLine(24));
  EXPECT_EQ(checkingPortLine(false), ' ' + textLine(25) + " 3 ");
  EXPECT_EQ(phoneFoundLine(false), textLine(26) + " COM3 ");
  EXPECT_EQ(portCountLine(true), textLine(24) + " 2 ");
  EXPECT_EQ(checkingPortLine(true), "  3 " + textLine(25));
  EXPECT_EQ(phoneFoundLine(true), " COM3 " + textLine(26));

  // The checking line follows the port under test on the next tick.
  const QImage before = Shot("screen_LookingForMobile_COM3");
  const QRect com3 = DarkBox(before, 360, 0, 440);
  EXPECT_NEAR(com3.center().x(), 220, 4);
  portIndex = 0;
  view()->onTimerTick();
  const QImage after = Shot();
  EXPECT_NEAR(DarkBox(after, 360, 0, 440).center().x(), 220, 4);
  EXPECT_NE(after.copy(com3), before.copy(com3)) << "still the line of COM3";
}

// A Hebrew table lays the composed lines out with the number first.
TEST_F(ScreenDetails, RightToLeftTablePutsTheNumberFirst) {
  portCount = 2;
  portIndex = 2;
  ShowAt(StepLanguage);
  QComboBox* list = view()->choiceList();
  list->setCurrentIndex(list->findText("Hebrew"));
  ASSERT_TRUE(view()->model().switchLanguage());
  ASSERT_TRUE(rightToLeftLayout());
  EXPECT_EQ(portCountLine(true), textLine(24) + " 2 ");
  EXPECT_EQ(checkingPortLine(true), "  3 " + textLine(25));
  SetStep(StepLookingForMobile);
  Shot("screen_LookingForMobile_Hebrew");
  SetStep(StepMobileFound);
  Shot("screen_MobileFound_Hebrew");
}

// "Please wait..." is drawn and erased on alternate ticks while the phone is found.
TEST_F(ScreenDetails, PleaseWaitBlinksOnAlternateTicks) {
  ShowAt(StepMobileFound);
  const_cast<QTimer&>(view()->timer()).stop();  // only the ticks below
  std::vector<bool> drawn;
  for (int tick = 0; tick < 4; ++tick) {
    view()->onTimerTick();
    drawn.push_back(!DarkBox(Shot(tick == 0 ? "screen_MobileFound_blink" : ""), 400, 0, 340).isEmpty());
  }
  EXPECT_EQ(drawn, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(progressPercent.load(), 0.0f);
}

}  // namespace
