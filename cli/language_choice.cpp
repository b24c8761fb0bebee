#include "cli/language_choice.h"

#include <strings.h>

#include <atomic>

#include "texts/languages.h"
#include "texts/text_lines.h"

namespace {

constexpr int kWesternCodePage = 1252;
constexpr int kHebrewCharset = 177;
constexpr int kArabicCharset = 178;

std::atomic<int> chosenCharset{0};

std::string availableNames() {
  std::string names;
  for (const LanguageRecord& language : allLanguages()) {
    if (!languageTableBytes(language)) continue;
    names += std::string(names.empty() ? "" : ", ") + language.englishName;
  }
  return names;
}

}  // namespace

bool chooseLanguage(const std::optional<std::string>& name, std::string* error) {
  const LanguageRecord* chosen = languageByResource(kEnglishResource);
  if (name) {
    chosen = nullptr;
    for (const LanguageRecord& language : allLanguages()) {
      if (strcasecmp(language.englishName, name->c_str()) == 0) chosen = &language;
    }
    if (chosen == nullptr || !languageTableBytes(*chosen)) {
      *error = "unknown language \"" + *name + "\" (this program has: " + availableNames() + ")";
      return false;
    }
  }
  setCodePage(chosen != nullptr ? chosen->codePage : kWesternCodePage);
  if (chosen == nullptr || !loadLanguageTable(chosen->resource)) {
    *error = "the texts of the language cannot be loaded";
    return false;
  }
  chosenCharset = chosen->charset;
  return true;
}

bool rightToLeft() {
  const int charset = chosenCharset.load();
  return charset == kHebrewCharset || charset == kArabicCharset;
}
