#include "ui/language_list.h"

#include <QComboBox>
#include <QFontInfo>
#include <QFontMetricsF>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

#include "host/front_end_steps.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "texts/languages.h"
#include "texts/text_lines.h"

namespace {

constexpr int kWesternCharset = 0;
constexpr int kWesternCodePage = 1252;
constexpr int kHebrewCharset = 177;
constexpr int kArabicCharset = 178;
constexpr int kListFontHeight = 16;

std::mutex stateMutex;
std::string languageName = "English";
QString face;
std::atomic<int> charset{kWesternCharset};

void setLanguageName(std::string name) {
  std::lock_guard lock(stateMutex);
  languageName = std::move(name);
}

// The order in which a chosen entry is tested against the languages, with
// the file name each one's trace line gives (the simplified Chinese table is
// announced under a name of its own here).
struct SwitchRow {
  int resource;
  const char* traceName;
};
constexpr SwitchRow kSwitchOrder[] = {
    {138, "Arabic.txt"},     {143, "Bulgarian.txt"},  {144, "Catalan.txt"},   {145, "ChineseT.txt"},
    {141, "ChineseS.txt"},   {146, "Croatian.txt"},   {147, "Czech.txt"},     {148, "Danish.txt"},
    {149, "Dutch.txt"},      {139, "English.txt"},    {150, "Finnish.txt"},   {151, "French.txt"},
    {135, "German.txt"},     {152, "Greek.txt"},      {153, "Hebrew.txt"},    {154, "Hungarian.txt"},
    {155, "Indonesian.txt"}, {156, "Italian.txt"},    {157, "Malay.txt"},     {158, "Norwegian.txt"},
    {159, "Polish.txt"},     {160, "Portuguese.txt"}, {142, "Brazilian.txt"}, {140, "Russian.txt"},
    {162, "Spanish.txt"},    {166, "Slovak.txt"},     {161, "Slovenian.txt"}, {163, "Swedish.txt"},
    {164, "Thai.txt"},       {165, "Turkish.txt"},
};

// Entries are sorted as the list shows them: alphabetically, case-insensitively.
void addSorted(QComboBox* list, const QStringList& entries) {
  QStringList sorted = entries;
  std::stable_sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseInsensitive) < 0;
  });
  list->addItems(sorted);
}

void traceSelectedFont() {
  if (!traceEnabled()) return;
  const QFont font = screenFont(kListFontHeight, QFont::Normal);
  const std::string name = ("Selected Font: " + QFontInfo(font).family()).toStdString();
  traceLine(name.c_str());
}

}  // namespace

std::string currentLanguageName() {
  std::lock_guard lock(stateMutex);
  return languageName;
}

int fontCharset() { return charset.load(std::memory_order_relaxed); }

QString fontFace() {
  std::lock_guard lock(stateMutex);
  return face;
}

bool rightToLeftLayout() {
  const int set = fontCharset();
  return set == kHebrewCharset || set == kArabicCharset;
}

QFont screenFont(int pixelHeight, int weight) {
  QFont font(fontFace());
  font.setStyleHint(QFont::SansSerif);
  font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
  // A font's height is the height of its character cell (ascent and descent),
  // as the screens' coordinates were laid out for; the em is smaller.
  font.setPixelSize(pixelHeight);
  const QFontMetricsF metrics(font);
  const qreal cell = metrics.ascent() + metrics.descent();
  if (cell > 0) font.setPixelSize(std::max(1, qRound(pixelHeight * pixelHeight / cell)));
  return font;
}

void detectStartLanguage() {
  // The locale, its code page and native names come with the languages work;
  // until then the program starts in English with the Western code page.
  setCodePage(kWesternCodePage);
  charset = kWesternCharset;
  setLanguageName("English");
  if (traceEnabled()) traceLine("Default text: English.txt");
  loadLanguageTable(kEnglishResource);
  chooseFont();
  traceSelectedFont();
}

void chooseFont() {
  // Every script group's face is taken as installed until the script support
  // detection comes; fontconfig puts a metric-compatible family in place of
  // a face it does not have ("Arial" becomes Liberation Sans).
  QString chosen;
  switch (fontCharset()) {
    case 0: case 177: case 178: case 161: case 162: case 238: case 204: chosen = "Arial"; break;
    case 134: chosen = "SimSun"; break;
    case 136: chosen = "MingLiU"; break;
    case 222: chosen = "Angsana New"; break;
    default: break;
  }
  std::lock_guard lock(stateMutex);
  face = chosen;
}

void fillChoiceList(QComboBox* list) {
  list->setFont(screenFont(kListFontHeight, QFont::Normal));
  list->clear();
  QStringList entries;
  if (UpdateStep.load(std::memory_order_relaxed) == StepManualStart) {
    for (const std::string& port : presentPortNames()) entries << QString::fromStdString(port);
    addSorted(list, entries);
    for (int i = 0; i < list->count(); ++i) {
      if (list->itemText(i).startsWith("COM")) {
        list->setCurrentIndex(i);
        break;
      }
    }
    return;
  }
  for (const LanguageRecord& language : allLanguages()) {
    if (languageTableBytes(language)) entries << QString::fromLatin1(language.englishName);
  }
  addSorted(list, entries);
  const QString current = QString::fromStdString(currentLanguageName());
  list->setCurrentIndex(-1);
  for (int i = 0; i < list->count(); ++i) {
    if (list->itemText(i).startsWith(current, Qt::CaseInsensitive)) {
      list->setCurrentIndex(i);
      break;
    }
  }
}

bool switchLanguage(QComboBox* list) {
  if (list->currentIndex() < 0) return false;
  const std::string entry = list->currentText().toStdString();
  if (entry == currentLanguageName()) return true;
  setLanguageName(entry);
  bool matched = false;
  for (const SwitchRow& row : kSwitchOrder) {
    const LanguageRecord* language = languageByResource(row.resource);
    if (language == nullptr || entry != language->englishName) continue;
    matched = true;
    charset = language->charset;
    setCodePage(language->codePage);
    if (traceEnabled()) traceLine((std::string("Select language text: ") + row.traceName).c_str());
    loadLanguageTable(language->resource);
  }
  if (!matched) {
    charset = kWesternCharset;
    setCodePage(kWesternCodePage);
    if (traceEnabled()) traceLine("Select default text: English.txt");
    loadLanguageTable(kEnglishResource);
  }
  chooseFont();
  traceSelectedFont();
  return true;
}

void resetLanguageState() {
  charset = kWesternCharset;
  setCodePage(kWesternCodePage);
  std::lock_guard lock(stateMutex);
  languageName = "English";
  face.clear();
}
