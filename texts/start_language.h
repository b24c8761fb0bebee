// The language the program starts in, from the user's locale.
#pragma once

#include <cstdint>
#include <string>

#include "texts/languages.h"

// The language a user of `localeId` gets at start; nullptr for a primary
// language no table is written for (English then, in the Western character set).
const LanguageRecord* languageChosenAtStart(uint16_t localeId);

// Reads the user's locale from the environment and starts in its language:
// the system's code page, the script support table, the start language's
// table (converted with the system's code page), its character set and font
// face, and the current language name. Reports the installed fonts first
// (setInstalledScriptFonts) where there is a window. True when the table loaded.
bool detectStartLanguage();

// The same for a given user locale on a system of `systemCodePage`;
// `nativeName` is the locale's language in its own words.
bool detectStartLanguageFor(uint16_t localeId, int systemCodePage, const std::string& nativeName);
