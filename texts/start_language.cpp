#include "texts/start_language.h"

#include <cstdio>
#include <string>

#include "platform/user_locale.h"
#include "texts/language_state.h"
#include "texts/locale_table.h"
#include "texts/native_names.h"
#include "texts/script_support.h"
#include "texts/text_lines.h"
#include "texts/text_reports.h"
#include "texts/utf8_text.h"

namespace {

constexpr int kWesternCharset = 0;

// The list entry the start language is found under, so that the list
// preselects it and Start does not switch away from it: the native name of
// its name-source locale, or "Brazilian". A language without a table keeps
// the locale's own name (it matches no entry).
std::string startLanguageName(const LanguageRecord* language, const std::string& nativeName) {
  if (language != nullptr) return nativeListName(*language);
  return firstCharacters(nativeName, kListEntryCharacters);
}

}  // namespace

const LanguageRecord* languageChosenAtStart(uint16_t localeId) {
  for (const LanguageRecord& language : allLanguages()) {
    if (chosenAtStartFor(language, localeId)) return &language;
  }
  return nullptr;
}

bool detectStartLanguage() {
  const platform::UserLocale user = platform::CurrentUserLocale();
  // A system that names the locale by its identifier (Windows) gives its own
  // code page too; a locale the table does not know keeps both.
  if (user.localeId != 0) {
    const LocaleRecord* known = localeRecordForId(user.localeId);
    const int codePage = user.ansiCodePage != 0 ? user.ansiCodePage : known != nullptr ? known->ansiCodePage : 1252;
    return detectStartLanguageFor(user.localeId, codePage, known != nullptr ? known->nativeName : "");
  }
  const LocaleRecord& locale = localeRecordFor(user.posixName);
  return detectStartLanguageFor(locale.localeId, locale.ansiCodePage, locale.nativeName);
}

bool detectStartLanguageFor(uint16_t localeId, int systemCodePage, const std::string& nativeName) {
  const LanguageRecord* language = languageChosenAtStart(localeId);

  setCodePage(systemCodePage);
  setCurrentLanguageName(startLanguageName(language, nativeName));
  if (textTraceEnabled()) {
    char localeText[32];
    std::snprintf(localeText, sizeof localeText, "Locale ID: %xh", static_cast<unsigned>(localeId));
    textTraceLine("Codepage: " + std::to_string(systemCodePage));
    textTraceLine(localeText);
    textTraceLine("Native Language Name: " + currentLanguageName());
  }

  detectScriptSupport(systemCodePage);

  // The table is converted with the system's code page, not the language's:
  // a language the system cannot write shows default characters until the
  // user chooses it in the list.
  bool loaded = false;
  if (language != nullptr) {
    setFontCharset(language->charset);
    textTraceLine(std::string("Language text: ") + language->fileName);
    loaded = loadLanguageTable(language->resource);
  } else {
    setFontCharset(kWesternCharset);
    textTraceLine("Default text: English.txt");
    loaded = loadLanguageTable(kEnglishResource);
  }
  chooseFont();
  return loaded;
}
