// The screens in every language: the Thai and Chinese tables drawn with
// their own glyphs (no missing-glyph boxes), and the language, agreement
// and transfer screens of all 30 languages saved as pictures and checked
// for texts that leave their place.
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <map>
#include <string>
#include <vector>

#include "language_view.h"
#include "texts/languages.h"
#include "texts/table_text.h"

namespace {

using screen::Align;
using uitest::DarkBox;

// The font a table line is drawn in: the title, the agreement text, or the body.
QFont FontOfLine(int n) {
  if (n == 1) return screenFont(20, 700);
  if (n >= 66) return screenFont(14, 400);
  return screenFont(16, 400);
}

QImage Rendered(const QFont& font, const QString& text) {
  QImage image(480, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  screen::drawTextAt(painter, 4, 8, text, Align::Left);
  return image;
}

std::vector<QString> Graphemes(const QString& text) {
  std::vector<QString> graphemes;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  for (qsizetype end = finder.toNextBoundary(); end != -1; end = finder.toNextBoundary()) {
    graphemes.push_back(text.mid(start, end - start));
    start = end;
  }
  return graphemes;
}

class GlyphsPresent : public uitest::LanguageViewTest, public ::testing::WithParamInterface<int> {};

// Every line of the table, in the font its screen draws it with: nothing lost
// to the code page, every glyph found in a font (index 0 is the missing
// glyph), and each character drawn as something other than the box the font
// draws for a character it lacks.
TEST_P(GlyphsPresent, EveryLineIsDrawnWithItsOwnGlyphs) {
  const LanguageRecord* language = languageByResource(GetParam());
  ASSERT_NE(language, nullptr);
  ShowIn(language->englishName, StepLanguage);
  const std::vector<std::string> table = tableLinesUtf8(*language);
  ASSERT_EQ(table.size(), static_cast<size_t>(kTextLineCount));
  const QImage blank = Rendered(screenFont(16, 400), QString());
  for (int n = 1; n <= kTextLineCount; ++n) {
    if (table[n - 1].empty()) continue;
    SCOPED_TRACE("line " + std::to_string(n) + " \"" + table[n - 1] + "\"");
    const QString shown = screen::text(n);
    EXPECT_EQ(shown.toStdString(), table[n - 1]) << "characters lost to code page " << codePage();
    const QFont font = FontOfLine(n);

    QTextLayout layout(shown, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns()) {
      for (const quint32 glyph : run.glyphIndexes()) {
        EXPECT_NE(glyph, 0u) << "a missing glyph in " << run.rawFont().familyName().toStdString();
      }
    }

    // U+0378 is assigned to no character: what is drawn for it is the missing-glyph box.
    const QImage missing = Rendered(font, QString(QChar(0x0378)));
    ASSERT_NE(missing, blank) << "the missing glyph draws nothing to compare with";
    EXPECT_NE(Rendered(font, shown), blank);
    for (const QString& grapheme : Graphemes(shown)) {
      if (grapheme.trimmed().isEmpty()) continue;
      const QImage drawn = Rendered(font, grapheme);
      EXPECT_NE(drawn, blank) << "nothing drawn for \"" << grapheme.toStdString() << "\"";
      EXPECT_NE(drawn, missing) << "a missing-glyph box for \"" << grapheme.toStdString() << "\"";
    }
  }
}

// Thai, Chinese Simplified, Chinese Traditional, and the other scripts
// beyond Latin: Hebrew, Arabic, Greek, Cyrillic (Russian).
INSTANTIATE_TEST_SUITE_P(EveryScript, GlyphsPresent, ::testing::Values(164, 141, 145, 153, 138, 152, 140),
                         [](const auto& p) {
                           std::string name = languageByResource(p.param)->englishName;
                           std::erase(name, ' ');
                           return name;
                         });

using EveryLanguage = uitest::LanguageViewTest;

// A text drawn where the screen puts it, whole: the dark pixels of its row
// between `from` and `to` span as wide as the text, and its place lies inside
// [`from`, `to`) (a button, a radio or an edge beyond).
void ExpectInside(const QImage& image, const QFont& font, const QString& text, int x, int y, Align align,
                  int from, int to, int within = 0) {
  if (text.trimmed().isEmpty()) return;
  SCOPED_TRACE('"' + text.toStdString() + "\" at y " + std::to_string(y));
  const QRect place = screen::textRect(font, x, y, text, align, within);
  EXPECT_GE(place.left(), from) << "runs into what lies left of it";
  EXPECT_LE(place.right(), to - 1) << "runs into what lies right of it (" << place.width() << " pixels wide)";
  const QRect box = DarkBox(image, y, from, to);
  ASSERT_FALSE(box.isEmpty()) << "nothing drawn";
  const QRect alone = uitest::AloneBox(font, x, y, text, align, within, from, to);
  EXPECT_NEAR(box.left(), alone.left(), 1) << "cut off or drawn over";
  EXPECT_NEAR(box.right(), alone.right(), 1) << "cut off or drawn over";
}

TEST_F(EveryLanguage, LanguageAgreementAndTransferScreensKeepTheirTextsInPlace) {
  std::map<std::string, qreal> xHeights;  // of the body font, per language
  for (const LanguageRecord& language : allLanguages()) {
    SCOPED_TRACE(language.englishName);
    const std::string name = std::string("lang/") + language.englishName;
    ShowIn(language.englishName, StepLanguage);
    const QFont body = screenFont(16, 400);
    const bool rtl = rightToLeftLayout();
    xHeights[language.englishName] = QFontMetricsF(body).xHeight();

    // The prompt left of the Start button (its frame at x = 300), the title
    // right of the model picture's left half.
    const QImage languageScreen = Shot(name + "_language");
    ExpectInside(languageScreen, body, screen::text(2), 110, 320, Align::Centre, 0, 300, 440);
    const QRect title = screen::textRect(screenFont(20, 700), 302, 165, screen::text(1), Align::Centre, 440);
    EXPECT_LE(title.right(), 439) << "the title leaves the screen";
    const QRect start = screen::textRect(body, 340, 337, screen::text(10), Align::Centre);
    EXPECT_GE(start.left(), 302) << "Start is wider than its button";
    EXPECT_LE(start.right(), 377) << "Start is wider than its button";

    {
    CAgreementDlg agreement(view());  // gone before the view that parents it
    const QImage dialog = DialogShot(agreement, name + "_agreement");
    ExpectInside(dialog, body, screen::text(3), 215, 10, Align::Centre, 0, 438);
    if (rtl) {
      ExpectInside(dialog, body, screen::text(4), 400, 312, Align::Right, 225, 405);
      ExpectInside(dialog, body, screen::text(5), 205, 312, Align::Right, 0, 210);
    } else {
      ExpectInside(dialog, body, screen::text(4), 30, 312, Align::Left, 30, 210);
      ExpectInside(dialog, body, screen::text(5), 230, 312, Align::Left, 230, 438);
    }
    const QRect proceed = screen::textRect(body, 210, 343, screen::text(11), Align::Centre);
    EXPECT_GE(proceed.left(), 174) << "Continue is wider than its button";
    EXPECT_LE(proceed.right(), 246) << "Continue is wider than its button";
    for (int n = 66; n <= 79; ++n) {
      ExpectInside(dialog, screenFont(14, 400), screen::text(n), rtl ? 418 : 12, 37 + 18 * (n - 66),
                   rtl ? Align::Right : Align::Left, 11, 419);
    }
    }

    // The refusal dialog's Cancel inside its button's face (inner frame at 144, 73 wide).
    const QRect cancel = screen::textRect(body, 180, 93, screen::text(13), Align::Centre);
    EXPECT_GE(cancel.left(), 145) << "Cancel is wider than its button";
    EXPECT_LE(cancel.right(), 215) << "Cancel is wider than its button";

    SetStep(StepTransferSW);
    const QImage transfer = Shot(name + "_transfer");
    ExpectInside(transfer, body, screen::text(32), 220, 320, Align::Centre, 0, 440, 440);
    ExpectInside(transfer, body, screen::text(34), 220, 360, Align::Centre, 0, 440, 440);
    frame_.reset();
    resetLanguageState();
  }
  // Readable in every script: no face shrinks its letters far below the Latin ones.
  for (const auto& [language, xHeight] : xHeights) {
    EXPECT_GE(xHeight, 0.85 * xHeights.at("English")) << language << ": the body font's letters are too small";
  }
}

}  // namespace
