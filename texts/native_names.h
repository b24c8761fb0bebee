// The names the language list shows: each language's name in its own words
// (the native name of its name-source locale) or its English name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "texts/languages.h"

struct NativeName {
  uint16_t nameLocale;    // the language record's name-source locale
  const char* posixName;  // the same locale as the system's locale data names it
  const char* name;       // its native language name, as reported (lower case where the language writes it so)
};

// The native names of all name-source locales.
std::span<const NativeName> nativeNames();

// List entries are at most this many characters.
constexpr size_t kListEntryCharacters = 17;

// The entry of `language` when the list shows native names: its native name
// (first letter capitalised when ASCII, at most 17 characters), "Brazilian"
// for Brazilian, the English name when no native name is known.
std::string nativeListName(const LanguageRecord& language);
