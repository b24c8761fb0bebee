// The 30 languages of the user interface: where each table is, how its text is
// converted and drawn, and which user locales choose it at start.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "texts/language_table_set.h"

// How the full locale narrows a primary language that two tables share
// (Chinese: simplified or traditional; Portuguese: European or Brazilian).
enum class LocaleRule {
  AnyLocale,     // the primary language alone decides
  OnlyListed,    // only the listed locales
  AllButListed,  // every locale of the primary language but the listed ones
};

struct LanguageRecord {
  const char* englishName;  // list fallback and the name in trace lines
  int resource;             // table number (139 English)
  const char* fileName;     // "English.txt"; the table file and the trace name
  int charset;              // font character set (0 Western, 204 Cyrillic, ...)
  int codePage;             // conversion code page once the user chose it
  uint16_t nameLocale;      // locale whose native name the list shows; 0: the English word only
  uint8_t primaryLanguage;  // low byte of the user's locale that chooses it at start
  LocaleRule localeRule;
  std::array<uint16_t, 2> ruleLocales;  // locales the rule names; 0 = unused
};

// The table loaded for every primary language no record names.
constexpr int kEnglishResource = 139;

// All 30 records (Brazilian follows Portuguese).
std::span<const LanguageRecord> allLanguages();

// The record with this table number, or nullptr.
const LanguageRecord* languageByResource(int resource);

// True when a user whose default locale is `localeId` gets this language at
// start (the English fallback for unknown languages is not a match).
bool chosenAtStartFor(const LanguageRecord& language, uint16_t localeId);

// Which tables languageTableBytes gives: the full ones until the host says otherwise.
void setLanguageTableSet(LanguageTableSet set);

// The table's bytes as compiled into the program; nothing when this
// language's table is not part of the build.
std::optional<std::span<const uint8_t>> languageTableBytes(const LanguageRecord& language);
