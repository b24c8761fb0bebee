/*
 * Supplies each language's name in its own words for the language list. Entries are keyed by the
 * value a LanguageRecord carries as nameLocale: the full locale identifier for the two Chinese
 * records and the primary-language byte for the rest.
 */
#include "texts/native_names.h"

#include "texts/utf8_text.h"

namespace {

constexpr NativeName kNativeNames[] = {
    {0x01, "ar", "العربية"},
    {0x02, "bg", "български"},
    {0x03, "ca", "català"},
    {0x0804, "zh_CN", "简体中文"},
    {0x0404, "zh_TW", "繁體中文"},
    {0x1A, "hr", "hrvatski"},
    {0x05, "cs", "čeština"},
    {0x06, "da", "dansk"},
    {0x13, "nl", "Nederlands"},
    {0x09, "en", "English"},
    {0x0B, "fi", "suomi"},
    {0x0C, "fr", "français"},
    {0x07, "de", "Deutsch"},
    {0x08, "el", "Ελληνικά"},
    {0x0D, "he", "עברית"},
    {0x0E, "hu", "magyar"},
    {0x21, "id", "Indonesia"},
    {0x10, "it", "italiano"},
    {0x3E, "ms", "Melayu"},
    {0x14, "nb", "norsk bokmål"},
    {0x15, "pl", "polski"},
    {0x16, "pt", "português"},
    {0x19, "ru", "русский"},
    {0x0A, "es", "español"},
    {0x1B, "sk", "slovenčina"},
    {0x24, "sl", "slovenščina"},
    {0x1D, "sv", "svenska"},
    {0x1E, "th", "ไทย"},
    {0x1F, "tr", "Türkçe"},
};

}  // namespace

std::span<const NativeName> nativeNames() { return kNativeNames; }

std::string nativeListName(const LanguageRecord& language) {
  // A nameLocale of 0 (Brazilian), or one missing from the table, gives the English name.
  // Otherwise the first entry with that key is passed through withAsciiCapital and then
  // firstCharacters with kListEntryCharacters.
  if (language.nameLocale != 0) {
    for (const NativeName& native : kNativeNames) {
      if (native.nameLocale == language.nameLocale) {
        return firstCharacters(withAsciiCapital(native.name), kListEntryCharacters);
      }
    }
  }
  return language.englishName;
}
