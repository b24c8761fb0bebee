#include "texts/language_list.h"

#include <algorithm>

#include "texts/language_state.h"
#include "texts/languages.h"
#include "texts/native_names.h"
#include "texts/script_support.h"
#include "texts/text_lines.h"
#include "texts/text_reports.h"
#include "texts/utf8_text.h"

namespace {

constexpr int kWesternCharset = 0;
constexpr int kWesternCodePage = 1252;

// The order an entry is tested in, with the file name its trace line gives
// (the simplified Chinese table is announced under a name of its own here).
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

bool entryNames(const std::string& entry, const LanguageRecord& language) {
  return entry == language.englishName || (language.nameLocale != 0 && entry == nativeListName(language));
}

// Loads a table with its code page and character set; a failed load puts
// both back, so the texts left on the screens keep the ones they were made with.
bool loadWith(int resource, int newCodePage, int newCharset) {
  const int previousCodePage = codePage();
  const int previousCharset = fontCharset();
  setFontCharset(newCharset);
  setCodePage(newCodePage);
  if (loadLanguageTable(resource)) return true;
  setFontCharset(previousCharset);
  setCodePage(previousCodePage);
  return false;
}

}  // namespace

std::vector<std::string> languageListEntries() {
  std::vector<std::string> entries;
  for (const LanguageRecord& language : allLanguages()) {
    const ScriptSupport support = scriptSupport(scriptGroupOfCharset(language.charset));
    if (language.resource == kEnglishResource || support.systemCodePage) {
      entries.push_back(nativeListName(language));
    } else if (support.fontAvailable) {
      entries.push_back(language.englishName);
    }
  }
  std::sort(entries.begin(), entries.end());
  return entries;
}

std::optional<size_t> preselectedLanguageEntry(const std::vector<std::string>& entries) {
  const std::string current = currentLanguageName();
  for (size_t i = 0; i < entries.size(); ++i) {
    if (startsWithIgnoringCase(entries[i], current)) return i;
  }
  return std::nullopt;
}

bool switchLanguage(const std::optional<std::string>& chosenEntry) {
  if (!chosenEntry) return false;
  const std::string& entry = *chosenEntry;
  const std::string previousName = currentLanguageName();
  if (entry == previousName) return true;
  setCurrentLanguageName(entry);

  bool matched = false;
  bool loaded = false;
  for (const SwitchRow& row : kSwitchOrder) {
    const LanguageRecord* language = languageByResource(row.resource);
    if (language == nullptr || !entryNames(entry, *language)) continue;
    matched = true;
    textTraceLine(std::string("Select language text: ") + row.traceName);
    loaded = loadWith(language->resource, language->codePage, language->charset) || loaded;
  }
  if (!matched) {
    textTraceLine("Select default text: English.txt");
    loaded = loadWith(kEnglishResource, kWesternCodePage, kWesternCharset);
  }
  // Without a new table the language has not changed: the same entry may be
  // chosen again to retry.
  if (!loaded) setCurrentLanguageName(previousName);
  chooseFont();
  return true;
}
