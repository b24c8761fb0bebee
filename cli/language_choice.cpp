/*
 * Matches the --language name against the program's language list and loads the texts, starting
 * from the locale's language as the window does.
 */
#include "cli/language_choice.h"

#include "texts/language_list.h"
#include "texts/language_state.h"
#include "texts/languages.h"
#include "texts/native_names.h"
#include "texts/start_language.h"
#include "texts/utf8_text.h"

namespace {

std::string knownNames() {
  std::string names;
  for (const LanguageRecord& language : allLanguages()) {
    if (!names.empty()) names += ", ";
    names += language.englishName;
    const std::string native = nativeListName(language);
    // A name that is the same in both forms is listed once: English, not "English (English)".
    if (native != language.englishName) names += " (" + native + ")";
  }
  return names;
}

const LanguageRecord* languageNamed(const std::string& name) {
  for (const LanguageRecord& language : allLanguages()) {
    // The first language in list order whose English or native name matches is used.
    if (equalsIgnoringCase(name, language.englishName) || equalsIgnoringCase(name, nativeListName(language))) {
      return &language;
    }
  }
  return nullptr;
}

}  // namespace

bool chooseLanguage(const std::optional<std::string>& name, std::string* error) {
  const LanguageRecord* named = nullptr;
  if (name) {
    named = languageNamed(*name);
    if (named == nullptr) {
      *error = "unknown language \"" + *name + "\" (this program has: " + knownNames() + ")";
      return false;
    }
  }
  // The terminal draws no fonts: every script counts as available, and a
  // named language is then switched to as if chosen in the window's list.
  bool loaded = detectStartLanguage();
  if (named != nullptr) {
    switchLanguage(named->englishName);
    loaded = currentLanguageName() == named->englishName;
  }
  if (!loaded) {
    *error = "the texts of the language cannot be loaded";
    return false;
  }
  return true;
}

bool rightToLeft() { return rightToLeftLayout(); }
