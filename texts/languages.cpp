/*
 * Answers language questions from one fixed array of records: lookup by table number, whether a
 * user's locale picks a language at start, and which embedded table bytes belong to a language.
 * The byte lookup goes through variantTables, so its answer depends on the table set stored by
 * setLanguageTableSet, which starts as the full set.
 */
#include "texts/languages.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "texts/embedded_tables.h"

namespace {

using enum LocaleRule;

// A zero slot could only match a locale identifier of 0, whose low byte equals no record's
// primaryLanguage, so chosenAtStartFor rejects that identifier before any list is searched.
constexpr std::array<uint16_t, 2> kNone{0, 0};
constexpr std::array<uint16_t, 2> kSimplifiedChineseLocales{0x0804, 0x1004};  // PRC, Singapore
constexpr std::array<uint16_t, 2> kBrazilianLocales{0x0416, 0};

// Records sharing a primaryLanguage split its locales with one shared list: 0x0804 and 0x1004
// choose simplified Chinese and any other 0x04 locale, such as 0x0C04, chooses traditional; 0x0416
// chooses Brazilian and 0x0816 chooses Portuguese.
constexpr LanguageRecord kLanguages[] = {
    {"Arabic", 138, "Arabic.txt", 178, 1256, 0x01, 0x01, AnyLocale, kNone},
    {"Bulgarian", 143, "Bulgarian.txt", 204, 1251, 0x02, 0x02, AnyLocale, kNone},
    {"Catalan", 144, "Catalan.txt", 0, 1252, 0x03, 0x03, AnyLocale, kNone},
    {"Chinese Simplified", 141, "Chinese.txt", 134, 936, 0x0804, 0x04, OnlyListed, kSimplifiedChineseLocales},
    {"Chinese Traditional", 145, "ChineseT.txt", 136, 950, 0x0404, 0x04, AllButListed, kSimplifiedChineseLocales},
    {"Croatian", 146, "Croatian.txt", 238, 1250, 0x1A, 0x1A, AnyLocale, kNone},
    {"Czech", 147, "Czech.txt", 238, 1250, 0x05, 0x05, AnyLocale, kNone},
    {"Danish", 148, "Danish.txt", 0, 1252, 0x06, 0x06, AnyLocale, kNone},
    {"Dutch", 149, "Dutch.txt", 0, 1252, 0x13, 0x13, AnyLocale, kNone},
    {"English", 139, "English.txt", 0, 1252, 0x09, 0x09, AnyLocale, kNone},
    {"Finnish", 150, "Finnish.txt", 0, 1252, 0x0B, 0x0B, AnyLocale, kNone},
    {"French", 151, "French.txt", 0, 1252, 0x0C, 0x0C, AnyLocale, kNone},
    {"German", 135, "German.txt", 0, 1252, 0x07, 0x07, AnyLocale, kNone},
    {"Greek", 152, "Greek.txt", 161, 1253, 0x08, 0x08, AnyLocale, kNone},
    {"Hebrew", 153, "Hebrew.txt", 177, 1255, 0x0D, 0x0D, AnyLocale, kNone},
    {"Hungarian", 154, "Hungarian.txt", 238, 1250, 0x0E, 0x0E, AnyLocale, kNone},
    {"Indonesian", 155, "Indonesian.txt", 0, 1252, 0x21, 0x21, AnyLocale, kNone},
    {"Italian", 156, "Italian.txt", 0, 1252, 0x10, 0x10, AnyLocale, kNone},
    {"Malay", 157, "Malay.txt", 0, 1252, 0x3E, 0x3E, AnyLocale, kNone},
    {"Norwegian", 158, "Norwegian.txt", 0, 1252, 0x14, 0x14, AnyLocale, kNone},
    {"Polish", 159, "Polish.txt", 238, 1250, 0x15, 0x15, AnyLocale, kNone},
    {"Portuguese", 160, "Portuguese.txt", 0, 1252, 0x16, 0x16, AllButListed, kBrazilianLocales},
    {"Brazilian", 142, "Brazilian.txt", 0, 1252, 0, 0x16, OnlyListed, kBrazilianLocales},
    {"Russian", 140, "Russian.txt", 204, 1251, 0x19, 0x19, AnyLocale, kNone},
    {"Spanish", 162, "Spanish.txt", 0, 1252, 0x0A, 0x0A, AnyLocale, kNone},
    {"Slovak", 166, "Slovak.txt", 238, 1250, 0x1B, 0x1B, AnyLocale, kNone},
    {"Slovenian", 161, "Slovenian.txt", 238, 1250, 0x24, 0x24, AnyLocale, kNone},
    {"Swedish", 163, "Swedish.txt", 0, 1252, 0x1D, 0x1D, AnyLocale, kNone},
    {"Thai", 164, "Thai.txt", 222, 874, 0x1E, 0x1E, AnyLocale, kNone},
    {"Turkish", 165, "Turkish.txt", 162, 1254, 0x1F, 0x1F, AnyLocale, kNone},
};

bool listed(const std::array<uint16_t, 2>& locales, uint16_t localeId) {
  return std::find(locales.begin(), locales.end(), localeId) != locales.end();
}

// Chosen by the host with its product variant before the tables are read.
std::atomic<LanguageTableSet> tableSet{LanguageTableSet::Full};

}  // namespace

std::span<const LanguageRecord> allLanguages() { return kLanguages; }

// A linear scan that returns the first record with that number, as a pointer into the static
// array, which lives as long as the program.
const LanguageRecord* languageByResource(int resource) {
  for (const LanguageRecord& language : kLanguages) {
    if (language.resource == resource) return &language;
  }
  return nullptr;
}

bool chosenAtStartFor(const LanguageRecord& language, uint16_t localeId) {
  // The low byte is the primary language, so 0x0C04 passes here for both Chinese records. The rule
  // then decides: OnlyListed rejects it for simplified Chinese, and AllButListed accepts it for
  // traditional Chinese.
  if ((localeId & 0xFF) != language.primaryLanguage) return false;
  switch (language.localeRule) {
    case AnyLocale: return true;
    case OnlyListed: return listed(language.ruleLocales, localeId);
    case AllButListed: return !listed(language.ruleLocales, localeId);
  }
  // Reached only for a LocaleRule value outside the three cases.
  return false;
}

void setLanguageTableSet(LanguageTableSet set) { tableSet.store(set, std::memory_order_release); }

// The acquire load pairs with the release store above; any value but Short gives the full tables.
std::span<const EmbeddedTable> variantTables() {
  return tableSet.load(std::memory_order_acquire) == LanguageTableSet::Short ? shortEmbeddedTables()
                                                                              : embeddedTables();
}

std::optional<std::span<const uint8_t>> languageTableBytes(const LanguageRecord& language) {
  // Compares the record's fileName with each embedded name, exactly and case-sensitively; the span
  // refers to the embedded bytes, and a name no embedded table carries gives nullopt.
  for (const EmbeddedTable& table : variantTables()) {
    if (std::strcmp(table.fileName, language.fileName) == 0) return std::span(table.data, table.size);
  }
  return std::nullopt;
}
