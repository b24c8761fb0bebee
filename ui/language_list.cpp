#include "ui/language_list.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/front_end_steps.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "texts/language_list.h"
#include "texts/language_state.h"
#include "texts/script_support.h"
#include "texts/start_language.h"
#include "texts/text_lines.h"

namespace {

constexpr int kListFontHeight = 16;
constexpr qreal kLargestCellPerEm = 1.2;

QFontDatabase::WritingSystem writingSystemOf(ScriptGroup group) {
  switch (group) {
    case ScriptGroup::SimplifiedChinese: return QFontDatabase::SimplifiedChinese;
    case ScriptGroup::TraditionalChinese: return QFontDatabase::TraditionalChinese;
    case ScriptGroup::Hebrew: return QFontDatabase::Hebrew;
    case ScriptGroup::Arabic: return QFontDatabase::Arabic;
    case ScriptGroup::Greek: return QFontDatabase::Greek;
    case ScriptGroup::Thai: return QFontDatabase::Thai;
    case ScriptGroup::Cyrillic: return QFontDatabase::Cyrillic;
    default: return QFontDatabase::Latin;
  }
}

// Per script group: is there an installed family that draws it, and which.
// The group's named face counts where fontconfig offers it (directly or as
// the metric-compatible family it stands in with); else the first family
// that covers the script.
InstalledScriptFonts installedScriptFonts() {
  InstalledScriptFonts fonts;
  for (const ScriptGroupRecord& record : scriptGroups()) {
    const QStringList families = QFontDatabase::families(writingSystemOf(record.group));
    InstalledScriptFont& found = fonts[static_cast<size_t>(record.group)];
    found.covered = !families.isEmpty();
    if (!found.covered) continue;
    const QString offered = QFontInfo(QFont(QString::fromLatin1(record.faceName))).family();
    found.face = (families.contains(offered) ? offered : families.first()).toStdString();
  }
  return fonts;
}

// The face the toolkit really draws with replaces the chosen one, and is traced.
void settleFontFace() {
  if (!traceEnabled()) return;
  const std::string face = QFontInfo(screenFont(kListFontHeight, QFont::Normal)).family().toStdString();
  setFontFace(face);
  traceLine(("Selected Font: " + face).c_str());
}

void addSorted(QComboBox* list, std::vector<std::string> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const std::string& a, const std::string& b) {
    return QString::compare(QString::fromStdString(a), QString::fromStdString(b), Qt::CaseInsensitive) < 0;
  });
  for (const std::string& entry : entries) list->addItem(QString::fromStdString(entry));
}

}  // namespace

QFont screenFont(int pixelHeight, int weight) {
  QFont font(QString::fromStdString(fontFace()));
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  // A font's height is the height of its character cell (ascent and descent),
  // as the screens' coordinates were laid out for; the em is smaller. Faces
  // with room for stacked marks (Thai: a cell of nearly two ems) would shrink
  // to an unreadable em, so the cell counts as at most 1.2 ems, about what
  // the Latin, Arabic and Chinese faces have.
  font.setPixelSize(pixelHeight);
  const QFontMetricsF metrics(font);
  const qreal cell = std::min(metrics.ascent() + metrics.descent(), pixelHeight * kLargestCellPerEm);
  if (cell > 0) font.setPixelSize(std::max(1, qRound(pixelHeight * pixelHeight / cell)));
  return font;
}

void startLanguageAndFont() {
  setInstalledScriptFonts(installedScriptFonts());
  detectStartLanguage();
  settleFontFace();
}

void fillChoiceList(QComboBox* list) {
  list->setFont(screenFont(kListFontHeight, QFont::Normal));
  list->clear();
  if (UpdateStep.load(std::memory_order_relaxed) == StepManualStart) {
    addSorted(list, presentPortNames());
    for (int i = 0; i < list->count(); ++i) {
      if (list->itemText(i).startsWith("COM")) {
        list->setCurrentIndex(i);
        break;
      }
    }
    return;
  }
  std::vector<std::string> entries = languageListEntries();
  addSorted(list, entries);
  list->setCurrentIndex(-1);
  std::vector<std::string> shown;
  for (int i = 0; i < list->count(); ++i) shown.push_back(list->itemText(i).toStdString());
  if (const std::optional<size_t> current = preselectedLanguageEntry(shown)) {
    list->setCurrentIndex(static_cast<int>(*current));
  }
}

bool switchLanguage(QComboBox* list) {
  const std::optional<std::string> entry =
      list->currentIndex() < 0 ? std::nullopt : std::optional<std::string>(list->currentText().toStdString());
  const std::string before = currentLanguageName();
  if (!switchLanguage(entry)) return false;
  if (currentLanguageName() != before) settleFontFace();
  return true;
}

void resetLanguageState() {
  forgetInstalledScriptFonts();
  setCodePage(1252);
  setFontCharset(0);
  setFontFace({});
  setCurrentLanguageName("English");
}
