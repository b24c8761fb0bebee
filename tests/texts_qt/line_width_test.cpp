// Every line of every table fits its place on the screens, measured with a
// font that covers the table's script at the size the screens draw it in.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "texts/languages.h"
#include "texts/script_support.h"
#include "texts/text_lines.h"
#include "texts/table_text.h"

namespace {

// How wide a line may be, in pixels of the font it is drawn in, derived from
// where the screens draw it (the main view is 440 pixels wide):
//   centred at x=220 on the view          440 less a 5-pixel margin a side: 430
//   centred at x=110 (beside the buttons)  from the left edge to x=220: 220, or
//     as wide as the English line where that is wider already (its given
//     wording runs past the left edge; a translation may not run further)
//   centred at x=130 (connection screen)   from the left edge to x=260: 260
//   title, centred at x=302, 20 bold       from x=164 to the right edge: 276
//   "Please wait...", centred at x=220     between the left edge and the logo at x=350: 260
//   drawn buttons (76-pixel face; the dialogs' buttons 73)  76 / 73
//   the refusal dialog's Cancel (line 13) is measured at 14 pixels, the em
//     its 16-high character cell has on screen: at 16 "Abbrechen", which
//     fits its face there, was measured too wide (the window's own test
//     checks the drawn label)
//   refusal dialog (360 wide), centred at x=180            360
//   agreement dialog title, centred at x=215 in 438        430
//   "Agree" label: from x=30 to the Disagree radio at 210; right to left
//     from x=400 to that radio's right edge at 225          175
//   "Disagree" label: from x=230 to the dialog's edge at 438; right to left
//     right-aligned at x=205                                205
//   agreement text, 14 pixels, in the 408-wide box from x=12 (or right-aligned at 418)  406
// Composed lines are measured as composed, with two-digit numbers.
struct LinePlace {
  int first;
  int last;
  int pixelSize;
  bool bold;
  int maxWidth;
  const char* before = "";  // text composed around the line
  const char* after = "";
  bool asWideAsEnglish = false;  // the English line's width is the limit where it is wider
};
constexpr LinePlace kPlaces[] = {
    {1, 1, 20, true, 276},   {2, 2, 16, false, 220, "", "", true},   {3, 3, 16, false, 430},   {4, 4, 16, false, 175},
    {5, 5, 16, false, 205},  {6, 8, 16, false, 360},   {10, 10, 16, false, 76},  {11, 11, 16, false, 73},
    {12, 12, 16, false, 76}, {13, 13, 14, false, 73},  {14, 14, 16, false, 260}, {16, 16, 16, false, 430},
    {18, 22, 16, false, 260}, {23, 23, 16, false, 430}, {24, 24, 16, false, 430, " 12 "},
    {25, 25, 16, false, 430, " ", " 12 "},              {26, 26, 16, false, 430, "", " COM12 "},
    {27, 37, 16, false, 430}, {38, 40, 16, false, 220, "", "", true}, {41, 55, 16, false, 430}, {56, 63, 16, false, 220, "", "", true},
    {64, 65, 16, false, 430}, {66, 79, 14, false, 406},
};
// Line 9 is loaded but never shown.

// The family to measure a script with: Arial's metrics where the script has
// them, else a font that covers it.
const std::map<ScriptGroup, std::pair<QFontDatabase::WritingSystem, const char*>> kScriptFonts{
    {ScriptGroup::Western, {QFontDatabase::Latin, "Liberation Sans"}},
    {ScriptGroup::EasternEuropean, {QFontDatabase::Latin, "Liberation Sans"}},
    {ScriptGroup::Turkish, {QFontDatabase::Latin, "Liberation Sans"}},
    {ScriptGroup::Greek, {QFontDatabase::Greek, "Liberation Sans"}},
    {ScriptGroup::Cyrillic, {QFontDatabase::Cyrillic, "Liberation Sans"}},
    {ScriptGroup::Hebrew, {QFontDatabase::Hebrew, "Liberation Sans"}},
    {ScriptGroup::Arabic, {QFontDatabase::Arabic, "DejaVu Sans"}},
    {ScriptGroup::Thai, {QFontDatabase::Thai, "Garuda"}},
    {ScriptGroup::SimplifiedChinese, {QFontDatabase::SimplifiedChinese, "WenQuanYi Micro Hei"}},
    {ScriptGroup::TraditionalChinese, {QFontDatabase::TraditionalChinese, "WenQuanYi Micro Hei"}},
};

class LineWidth : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "texts_qt_tests";
    static char* argv[] = {name, nullptr};
    application = std::make_unique<QGuiApplication>(argc, argv);
  }
  static void TearDownTestSuite() { application.reset(); }

  static inline std::unique_ptr<QGuiApplication> application;
};

TEST_F(LineWidth, EveryScriptHasAnInstalledFont) {
  for (const auto& [group, font] : kScriptFonts) {
    const QStringList families = QFontDatabase::families(font.first);
    EXPECT_TRUE(families.contains(font.second)) << font.second << " for script group " << static_cast<int>(group);
  }
}

QFont placeFont(const char* family, const LinePlace& place) {
  QFont font(family);
  font.setPixelSize(place.pixelSize);
  font.setWeight(place.bold ? QFont::Bold : QFont::Normal);
  return font;
}

QString composed(const LinePlace& place, const std::string& line) {
  return QString::fromUtf8(place.before) + QString::fromStdString(line) + QString::fromUtf8(place.after);
}

TEST_F(LineWidth, EveryLineFitsItsPlace) {
  const std::vector<std::string> english = tableLinesUtf8(kEnglishResource);
  ASSERT_EQ(english.size(), static_cast<size_t>(kTextLineCount));
  const char* westernFamily = kScriptFonts.at(ScriptGroup::Western).second;
  for (const LanguageRecord& language : allLanguages()) {
    SCOPED_TRACE(language.fileName);
    const std::vector<std::string> lines = tableLinesUtf8(language);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kTextLineCount));
    const char* family = kScriptFonts.at(scriptGroupOfCharset(language.charset)).second;
    for (const LinePlace& place : kPlaces) {
      const QFontMetrics metrics(placeFont(family, place));
      const QFontMetrics englishMetrics(placeFont(westernFamily, place));
      for (int n = place.first; n <= place.last; ++n) {
        int limit = place.maxWidth;
        if (place.asWideAsEnglish) limit = std::max(limit, englishMetrics.horizontalAdvance(composed(place, english[n - 1])));
        const int width = metrics.horizontalAdvance(composed(place, lines[n - 1]));
        EXPECT_LE(width, limit) << "line " << n << " \"" << lines[n - 1] << "\" is " << width << " pixels wide";
      }
    }
  }
}

}  // namespace
