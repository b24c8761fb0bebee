// The user's locale as the language choice sees it: the POSIX locale name
// from the environment (or the system's own identifier), mapped to the
// Windows-style locale identifier
// (primary language in the low byte, sublanguage above it) and to the 8-bit
// code page that locale's texts use.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

struct LocaleRecord {
  const char* posixName;  // "pt_BR", "sr_RS@latin"
  uint16_t localeId;      // 0x0416
  int ansiCodePage;       // 1252
  const char* nativeName; // the locale's language in its own words, as the system's locale data has it
};

// Every locale the program knows; the first record of a language is the one
// a name without (or with an unknown) territory gets.
std::span<const LocaleRecord> knownLocales();

// The record for a POSIX locale name ("de_AT.UTF-8", "pt_BR", "zh",
// "ca_ES@valencia"); "C", "POSIX", an empty name and unknown languages get
// English (United States).
const LocaleRecord& localeRecordFor(std::string_view posixLocale);

// The record of a Windows-style locale identifier; nullptr for one the
// program does not know.
const LocaleRecord* localeRecordForId(uint16_t localeId);
