// The view in one of the 30 languages: switched as the list does it, its
// dialogs shown beside it (not run), and where two renderings differ.
#pragma once

#include <QComboBox>
#include <QRadioButton>

#include <optional>
#include <string>

#include "texts/languages.h"
#include "texts/native_names.h"
#include "ui/agreement_dialog.h"
#include "ui/close_dialog.h"
#include "ui/r05_view.h"
#include "ui_fixture.h"

namespace uitest {

// The box of the pixels in the 16 rows from `top`, between x0 and x1, where
// the two images differ.
inline QRect DiffBox(const QImage& a, const QImage& b, int top, int x0, int x1) {
  QRect box;
  for (int y = top; y < top + 16 && y < a.height(); ++y) {
    for (int x = x0; x < x1 && x < a.width(); ++x) {
      if (a.pixel(x, y) != b.pixel(x, y)) box = box.united(QRect(x, y, 1, 1));
    }
  }
  return box;
}

// The box of the dark pixels `text` alone draws at its point, on white, in
// the rows from `y` and the columns [from, to): where a text that is neither
// cut off nor drawn over must show on a screen.
inline QRect AloneBox(const QFont& font, int x, int y, const QString& text, screen::Align align, int within,
                      int from, int to) {
  QImage image(to + 1, y + 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  screen::drawTextAt(painter, x, y, text, align, nullptr, within);
  painter.end();
  return DarkBox(image, y, from, to);
}

class LanguageViewTest : public ViewTest {
 protected:
  // Shows the language screen, chooses `language` (its English name) in the
  // list, where it stands by its own or its English name, and shows `step`.
  void ShowIn(const std::string& language, int step) {
    ShowAt(StepLanguage);
    const LanguageRecord* record = nullptr;
    for (const LanguageRecord& candidate : allLanguages()) {
      if (language == candidate.englishName) record = &candidate;
    }
    ASSERT_NE(record, nullptr) << language;
    QComboBox* list = view()->choiceList();
    int entry = list->findText(QString::fromStdString(nativeListName(*record)));
    if (entry < 0) entry = list->findText(QString::fromStdString(language));
    ASSERT_GE(entry, 0) << language << " is not in the list";
    list->setCurrentIndex(entry);
    ASSERT_TRUE(view()->model().switchLanguage());
    ASSERT_EQ(fontCharset(), record->charset) << language;
    if (step == StepManualStart) list->move(35, 390);
    SetStep(step);
  }

  // A dialog of the view shown (not run) and grabbed.
  static QImage DialogShot(QDialog& dialog, const std::string& screenshot = {}) {
    dialog.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    QApplication::processEvents();
    QImage image = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (!screenshot.empty()) image.save(QString::fromStdString(ScreenshotPath(screenshot)));
    return image;
  }
};

}  // namespace uitest
