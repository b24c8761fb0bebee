// What each screen of the main view shows, without a toolkit: every text run
// (text, font, colour, laid-out cell) in drawing order, the pictures, the
// drawn buttons, the controls and what a screen reader is given, per step, in
// both programs and in a right-to-left language.
#include <algorithm>
#include <cstring>
#include <ostream>

#include "host/composed_lines.h"
#include "screen_fixture.h"
#include "screens/pictures.h"

namespace screens {
void PrintTo(const TextOp& op, std::ostream* os) {
  *os << "\"" << op.text << "\" " << op.font.height << "/" << op.font.weight << " at (" << op.cell.x << ","
      << op.cell.y << " " << op.cell.width << "x" << op.cell.height << ")" << (op.rightToLeft ? " rtl" : "");
}
}  // namespace screens

namespace {

using screens::Align;
using screens::TextOp;
using screentest::FakeView;
using screentest::ScreensTest;

constexpr int kCountLine = -1;     // " 2 " + line 24
constexpr int kCheckingLine = -2;  // " " + line 25 + " 3 "
constexpr int kFoundLine = -3;     // line 26 + " COM3 "

struct Line {
  int n;  // table line, or one of the composed lines
  int x;
  int y;
};

struct ScreenRow {
  const char* name;
  int step;
  std::vector<Line> lines;      // in reading order, empty lines included
  std::vector<int> buttons;     // label lines, left to right
  bool bar;
  bool list;
  bool percent;
};

const ScreenRow kScreens[] = {
    {"Initialisation", StepInitialisation, {{15, 220, 320}, {16, 220, 340}, {17, 220, 360}}, {}, false, false, false},
    {"Language", StepLanguage, {{2, 110, 320}}, {10}, false, true, false},
    {"Connect", StepConnect, {{18, 130, 300}, {19, 130, 320}, {20, 130, 340}, {21, 130, 360}, {22, 130, 380}}, {11},
     false, false, false},
    {"LookingForMobile", StepLookingForMobile,
     {{23, 220, 320}, {kCountLine, 220, 340}, {kCheckingLine, 220, 360}}, {}, true, false, true},
    {"MobileFound", StepMobileFound, {{kFoundLine, 220, 320}, {27, 220, 340}, {28, 220, 360}}, {}, false, false,
     false},
    {"EraseFlash", StepEraseFlash, {{29, 220, 320}, {30, 220, 340}, {31, 220, 360}}, {}, true, false, true},
    {"TransferSW", StepTransferSW, {{32, 220, 320}, {33, 220, 340}, {34, 220, 360}}, {}, true, false, true},
    {"TestSW", StepTestSW, {{35, 220, 320}, {36, 220, 340}, {37, 220, 360}}, {}, false, false, true},
    {"Ready", StepReady, {{38, 110, 320}, {39, 110, 340}, {40, 110, 360}}, {11}, false, false, false},
    {"NoMobileFound", StepNoMobileFound, {{56, 110, 300}, {57, 110, 320}, {58, 110, 340}, {59, 110, 360}}, {11, 12},
     false, false, false},
    {"ManualStart", StepManualStart, {{60, 110, 300}, {61, 110, 320}, {62, 110, 340}, {63, 110, 360}}, {11, 12},
     false, true, false},
    {"ManualPreCheck", StepManualPreCheck, {{15, 220, 320}, {16, 220, 340}, {17, 220, 360}}, {}, false, false, false},
    {"ManualOnOff", StepManualOnOff, {{64, 220, 340}, {65, 220, 360}}, {}, false, false, false},
};

void PrintTo(const ScreenRow& row, std::ostream* os) { *os << row.name; }

std::string TextOf(int n, bool rightToLeft) {
  switch (n) {
    case kCountLine: return screens::fromCodePage(portCountLine(rightToLeft));
    case kCheckingLine: return screens::fromCodePage(checkingPortLine(rightToLeft));
    case kFoundLine: return screens::fromCodePage(phoneFoundLine(rightToLeft));
    default: return screens::lineText(n);
  }
}

// A text run as the screens draw it: with its reference point, centred unless said otherwise.
TextOp TextRun(const FakeView& metrics, std::string text, const screens::Font& font, screens::Colour colour,
           screens::Point at, int within = screens::kScreenWidth, Align align = Align::Centre) {
  const screens::Rect cell = screens::textRect(metrics, font, at, text, align, within);
  const bool rightToLeft = screens::readsRightToLeft(text);
  return {std::move(text), font, colour, cell, rightToLeft};
}

// Every text run the step's screen draws, in drawing order.
std::vector<TextOp> ExpectedRuns(const FakeView& metrics, const ScreenRow& row, int percent, bool rightToLeft) {
  const ProductVariant& variant = productVariant();
  std::vector<TextOp> runs = {TextRun(metrics, screens::lineText(1), screens::titleFont(), screens::kBlack,
                                  {variant.titleX, variant.titleY})};
  if (row.percent) {
    runs.push_back(TextRun(metrics, std::to_string(percent) + "%", screens::bodyFont(), screens::kBlack, {332, 400}, 0));
  }
  for (const Line& line : row.lines) {
    const std::string text = TextOf(line.n, rightToLeft);
    if (!text.empty()) runs.push_back(TextRun(metrics, text, screens::bodyFont(), screens::kBlack, {line.x, line.y}));
  }
  const int labelX[] = {340};
  for (size_t i = 0; i < row.buttons.size(); ++i) {
    const int x = row.buttons.size() == 1 ? labelX[0] : (i == 0 ? 291 : 386);
    runs.push_back(TextRun(metrics, screens::lineText(row.buttons[i]), screens::bodyFont(), screens::kWhite, {x, 337}, 0));
  }
  return runs;
}

class Screen : public ScreensTest, public ::testing::WithParamInterface<ScreenRow> {
 protected:
  void SetUp() override {
    ScreensTest::SetUp();
    portCount = 2;
    portIndex = 2;  // COM3
  }

  void ExpectScreen(const ScreenRow& row, bool rightToLeft) {
    screens::R05ViewModel& view = Show(row.step);
    const screens::Drawing drawing = view.drawing();
    EXPECT_EQ(screentest::Texts(drawing), ExpectedRuns(window_, row, view.shownPercent(), rightToLeft));

    // The drawn buttons: a blue fill in its frames, raised.
    std::vector<screens::Rect> fills;
    for (const screens::FillOp& fill : screentest::OpsOf<screens::FillOp>(drawing)) {
      if (fill.colour == screens::buttonColour()) fills.push_back(fill.rect);
    }
    std::vector<screens::Rect> expectedFills;
    if (row.buttons.size() == 1) expectedFills = {screens::kSingleFill};
    if (row.buttons.size() == 2) expectedFills = {screens::kLeftFill, screens::kRightFill};
    EXPECT_EQ(fills, expectedFills);
    EXPECT_EQ(view.progressBar().shown, row.bar);
    EXPECT_EQ(view.choiceList().shown, row.list);

    // A reader gets the title, the lines that say something and the buttons.
    std::vector<std::string> names;
    for (const screens::ReaderItem& item : view.readerItems()) {
      names.push_back(item.name);
      EXPECT_EQ(item.rightToLeft, rightToLeft) << item.name;
      EXPECT_EQ(item.kind == screens::ReaderItem::Kind::Button, item.id >= screens::kReaderButtonId) << item.name;
    }
    std::vector<std::string> expected = {screens::lineText(1)};
    for (const Line& line : row.lines) {
      const std::string text = TextOf(line.n, rightToLeft);
      if (text.find_first_not_of(' ') != std::string::npos) expected.push_back(text);
    }
    for (const int label : row.buttons) expected.push_back(screens::lineText(label));
    EXPECT_EQ(names, expected);
  }
};

TEST_P(Screen, ShowsItsLinesButtonsAndControls) { ExpectScreen(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(EveryStep, Screen, ::testing::ValuesIn(kScreens),
                         [](const auto& p) { return std::string(p.param.name); });

// R05 draws its own picture alone, the title at (110, 25) and light-blue buttons.
TEST_F(ScreensTest, EachProgramDrawsItsPicturesTitleAndButtonColour) {
  struct VariantRow {
    const ProductVariant* variant;
    std::vector<screens::PictureOp> pictures;  // once the initialisation reported an R12 software
    screens::Point title;
    screens::Colour button;
  };
  const VariantRow rows[] = {
      {&kR10Variant, {{screens::kBackgroundBitmap, {0, 0}}, {screens::kLogoBitmap, {350, 399}},
                      {screens::kModelR12Bitmap, {220, 0}}}, {302, 165}, {34, 49, 116}},
      {&kR05Variant, {{screens::kR05BackgroundBitmap, {0, 0}}}, {110, 25}, {51, 152, 203}},
  };
  for (const VariantRow& row : rows) {
    SCOPED_TRACE(row.variant->name);
    setProductVariant(*row.variant);
    resetSharedState();
    screens::R05ViewModel& view = Show(StepLanguage);
    std::memcpy(hostProductInfo.productType, "R12X", 4);
    std::memcpy(hostProductInfo.version, "01.23", 5);
    softwareInfoKnown = true;
    view.onHostNotify(row.variant->initialisationSucceededCode, 0);
    EXPECT_EQ(view.statusPanes().software, " Software for: R12X ");
    EXPECT_EQ(view.statusPanes().version, " 01.23 ");
    const screens::Drawing drawing = view.drawing();
    EXPECT_EQ(screentest::OpsOf<screens::PictureOp>(drawing), row.pictures);
    const std::vector<TextOp> texts = screentest::Texts(drawing);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), TextRun(window_, screens::lineText(1), screens::titleFont(), screens::kBlack, row.title));
    EXPECT_EQ(view.progressBar().bar, row.button);
    EXPECT_EQ(screentest::OpsOf<screens::FillOp>(drawing).back(), (screens::FillOp{screens::kSingleFill, row.button}));
    // The white bands below the picture and beside the logo.
    EXPECT_EQ(screentest::OpsOf<screens::FillOp>(drawing)[0], (screens::FillOp{{0, 284, 440, 115}, screens::kWhite}));
    EXPECT_EQ(screentest::OpsOf<screens::FillOp>(drawing)[1], (screens::FillOp{{0, 399, 350, 30}, screens::kWhite}));
  }
}

// Hebrew reads right to left: the number of a composed line comes first,
// the lines are right-to-left runs, and a reader is told their direction.
TEST_F(ScreensTest, AHebrewScreenPutsNumbersFirstAndReadsRightToLeft) {
  portCount = 2;
  portIndex = 2;
  screens::R05ViewModel& view = Show(StepLanguage);
  const std::vector<std::string>& entries = view.choiceList().entries;
  const auto hebrew = std::find(entries.begin(), entries.end(), "Hebrew");
  ASSERT_NE(hebrew, entries.end());
  view.onListChosen(static_cast<int>(hebrew - entries.begin()));
  ASSERT_EQ(fontCharset(), 177);
  const screens::ReaderEvent renamed{screens::ReaderEvent::Type::NameChanged, 1};
  EXPECT_NE(std::find(window_.heard.begin(), window_.heard.end(), renamed), window_.heard.end())
      << "the prompt was not read anew in Hebrew";

  for (const ScreenRow& row : kScreens) {
    if (row.step != StepLookingForMobile && row.step != StepMobileFound && row.step != StepConnect) continue;
    SCOPED_TRACE(row.name);
    SetStep(row.step);
    const std::vector<TextOp> runs = screentest::Texts(view.drawing());
    EXPECT_EQ(runs, ExpectedRuns(window_, row, view.shownPercent(), true));
    // The composed lines are right-to-left paragraphs as a whole, with their number.
    for (const TextOp& run : runs) {
      if (run.text.find(screens::lineText(24)) != std::string::npos ||
          run.text.find(screens::lineText(26)) != std::string::npos) {
        EXPECT_TRUE(run.rightToLeft) << run.text;
      }
    }
    for (const screens::ReaderItem& item : view.readerItems()) {
      EXPECT_EQ(screens::readerName(item), "\xE2\x80\x8F" + item.name);
    }
  }
  EXPECT_EQ(portCountLine(true), textLine(24) + " 2 ");
  EXPECT_EQ(checkingPortLine(true), "  3 " + textLine(25));
  EXPECT_EQ(phoneFoundLine(true), " COM3 " + textLine(26));
}

// In rows marked E the two error lines stand in for the screen's own lines,
// and a reader hears them as one alert; the search screen keeps its lines.
TEST_F(ScreensTest, ErrorLinesStandInForTheScreensOwnLines) {
  for (const int step : {StepConnect, StepEraseFlash, StepReady, StepManualStart}) {
    SCOPED_TRACE(updateStepName(step));
    screens::R05ViewModel& view = Show(step);
    setErrorLine1("Error on open file");
    setErrorLine2("Lib Error 2a0b");
    view.repaintView();
    std::vector<std::string> texts = screentest::TextsOf(view.drawing());
    texts.erase(std::remove_if(texts.begin(), texts.end(), [](const std::string& t) { return t.back() == '%'; }),
                texts.end());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[1], "Error on open file");
    EXPECT_EQ(texts[2], "Lib Error 2a0b");
    const std::vector<screens::ReaderItem> items = view.readerItems();
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[1].kind, screens::ReaderItem::Kind::Alert);
    EXPECT_EQ(items[1].name, "Error on open file Lib Error 2a0b");
  }
  SetStep(StepLookingForMobile);
  EXPECT_EQ(screentest::TextsOf(view_->drawing())[2], screens::lineText(23));
  setErrorLine1({});
}

}  // namespace
