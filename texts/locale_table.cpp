/*
 * Maps POSIX locale names and Windows-style locale identifiers onto one fixed table of locale
 * records, each holding an identifier, an 8-bit code page and a native language name.
 * localeRecordFor always yields a record, narrowing step by step from the full name to the bare
 * language and finally to English (United States); localeRecordForId yields nullptr for
 * identifiers it lacks. Every lookup scans the table in order, so a record's position decides
 * which one wins.
 */
#include "texts/locale_table.h"


namespace {

// The index of en_US in kLocales; localeRecordFor falls back to it, so that record must stay
// first.
constexpr size_t kEnglishUnitedStates = 0;

// Locale identifiers and code pages as the Windows national language support
// assigns them; native names as the system's locale data reports them.
constexpr LocaleRecord kLocales[] = {
    {"en_US", 0x0409, 1252, "American English"},
    {"en_GB", 0x0809, 1252, "British English"},
    {"en_AU", 0x0C09, 1252, "Australian English"},
    {"en_CA", 0x1009, 1252, "Canadian English"},
    {"en_NZ", 0x1409, 1252, "English"},
    {"en_IE", 0x1809, 1252, "English"},
    {"en_ZA", 0x1C09, 1252, "English"},
    {"en_IN", 0x4009, 1252, "English"},
    {"en_SG", 0x4809, 1252, "English"},
    {"ar_SA", 0x0401, 1256, "العربية"},
    {"ar_IQ", 0x0801, 1256, "العربية"},
    {"ar_EG", 0x0C01, 1256, "العربية"},
    {"ar_LY", 0x1001, 1256, "العربية"},
    {"ar_DZ", 0x1401, 1256, "العربية"},
    {"ar_MA", 0x1801, 1256, "العربية"},
    {"ar_TN", 0x1C01, 1256, "العربية"},
    {"ar_OM", 0x2001, 1256, "العربية"},
    {"ar_YE", 0x2401, 1256, "العربية"},
    {"ar_SY", 0x2801, 1256, "العربية"},
    {"ar_JO", 0x2C01, 1256, "العربية"},
    {"ar_LB", 0x3001, 1256, "العربية"},
    {"ar_KW", 0x3401, 1256, "العربية"},
    {"ar_AE", 0x3801, 1256, "العربية"},
    {"ar_BH", 0x3C01, 1256, "العربية"},
    {"ar_QA", 0x4001, 1256, "العربية"},
    {"bg_BG", 0x0402, 1251, "български"},
    {"ca_ES", 0x0403, 1252, "català"},
    {"ca_ES@valencia", 0x0803, 1252, "català"},
    {"zh_CN", 0x0804, 936, "简体中文"},
    {"zh_TW", 0x0404, 950, "繁體中文"},
    {"zh_HK", 0x0C04, 950, "繁體中文"},
    {"zh_SG", 0x1004, 936, "简体中文"},
    {"zh_MO", 0x1404, 950, "繁體中文"},
    {"cs_CZ", 0x0405, 1250, "čeština"},
    {"da_DK", 0x0406, 1252, "dansk"},
    {"de_DE", 0x0407, 1252, "Deutsch"},
    {"de_CH", 0x0807, 1252, "Schweizer Hochdeutsch"},
    {"de_AT", 0x0C07, 1252, "Österreichisches Deutsch"},
    {"de_LU", 0x1007, 1252, "Deutsch"},
    {"de_LI", 0x1407, 1252, "Deutsch"},
    {"el_GR", 0x0408, 1253, "Ελληνικά"},
    {"es_ES", 0x0C0A, 1252, "español de España"},
    {"es_MX", 0x080A, 1252, "español de México"},
    {"es_GT", 0x100A, 1252, "español"},
    {"es_CR", 0x140A, 1252, "español"},
    {"es_PA", 0x180A, 1252, "español"},
    {"es_DO", 0x1C0A, 1252, "español"},
    {"es_VE", 0x200A, 1252, "español"},
    {"es_CO", 0x240A, 1252, "español"},
    {"es_PE", 0x280A, 1252, "español"},
    {"es_AR", 0x2C0A, 1252, "español"},
    {"es_EC", 0x300A, 1252, "español"},
    {"es_CL", 0x340A, 1252, "español"},
    {"es_UY", 0x380A, 1252, "español"},
    {"es_PY", 0x3C0A, 1252, "español"},
    {"es_BO", 0x400A, 1252, "español"},
    {"es_SV", 0x440A, 1252, "español"},
    {"es_HN", 0x480A, 1252, "español"},
    {"es_NI", 0x4C0A, 1252, "español"},
    {"es_PR", 0x500A, 1252, "español"},
    {"es_US", 0x540A, 1252, "español"},
    {"fi_FI", 0x040B, 1252, "suomi"},
    {"fr_FR", 0x040C, 1252, "français"},
    {"fr_BE", 0x080C, 1252, "français"},
    {"fr_CA", 0x0C0C, 1252, "français canadien"},
    {"fr_CH", 0x100C, 1252, "français suisse"},
    {"fr_LU", 0x140C, 1252, "français"},
    {"fr_MC", 0x180C, 1252, "français"},
    {"he_IL", 0x040D, 1255, "עברית"},
    {"hu_HU", 0x040E, 1250, "magyar"},
    {"is_IS", 0x040F, 1252, "íslenska"},
    {"it_IT", 0x0410, 1252, "italiano"},
    {"it_CH", 0x0810, 1252, "italiano"},
    {"ja_JP", 0x0411, 932, "日本語"},
    {"ko_KR", 0x0412, 949, "한국어"},
    {"nl_NL", 0x0413, 1252, "Nederlands"},
    {"nl_BE", 0x0813, 1252, "Vlaams"},
    {"nb_NO", 0x0414, 1252, "norsk bokmål"},
    {"no_NO", 0x0414, 1252, "norsk bokmål"},
    {"nn_NO", 0x0814, 1252, "norsk nynorsk"},
    {"pl_PL", 0x0415, 1250, "polski"},
    {"pt_BR", 0x0416, 1252, "português"},
    {"pt_PT", 0x0816, 1252, "português europeu"},
    {"ro_RO", 0x0418, 1250, "română"},
    {"ru_RU", 0x0419, 1251, "русский"},
    {"hr_HR", 0x041A, 1250, "hrvatski"},
    {"hr_BA", 0x101A, 1250, "hrvatski"},
    {"bs_BA", 0x141A, 1250, "bosanski"},
    {"sr_RS", 0x281A, 1251, "српски"},
    {"sr_RS@latin", 0x241A, 1250, "srpski"},
    {"sk_SK", 0x041B, 1250, "slovenčina"},
    {"sq_AL", 0x041C, 1250, "shqip"},
    {"sv_SE", 0x041D, 1252, "svenska"},
    {"sv_FI", 0x081D, 1252, "svenska"},
    {"th_TH", 0x041E, 874, "ไทย"},
    {"tr_TR", 0x041F, 1254, "Türkçe"},
    {"id_ID", 0x0421, 1252, "Indonesia"},
    {"uk_UA", 0x0422, 1251, "українська"},
    {"be_BY", 0x0423, 1251, "беларуская"},
    {"sl_SI", 0x0424, 1250, "slovenščina"},
    {"et_EE", 0x0425, 1257, "eesti"},
    {"lv_LV", 0x0426, 1257, "latviešu"},
    {"lt_LT", 0x0427, 1257, "lietuvių"},
    {"fa_IR", 0x0429, 1256, "فارسی"},
    {"vi_VN", 0x042A, 1258, "Tiếng Việt"},
    {"eu_ES", 0x042D, 1252, "euskara"},
    {"mk_MK", 0x042F, 1251, "македонски"},
    {"af_ZA", 0x0436, 1252, "Afrikaans"},
    {"ms_MY", 0x043E, 1252, "Melayu"},
    {"ms_BN", 0x083E, 1252, "Melayu"},
    {"kk_KZ", 0x043F, 1251, "қазақ тілі"},
    {"gl_ES", 0x0456, 1252, "galego"},
};

// Cuts at the first '_', '.' or '@': "sr_RS@latin" gives "sr", "zh" stays "zh" and an empty name
// stays empty.
std::string_view languageOf(std::string_view name) { return name.substr(0, name.find_first_of("_.@")); }

// Matches the whole name exactly and case-sensitively; the first equal record wins.
const LocaleRecord* find(std::string_view posixName) {
  for (const LocaleRecord& record : kLocales) {
    if (posixName == record.posixName) return &record;
  }
  return nullptr;
}

}  // namespace

std::span<const LocaleRecord> knownLocales() { return kLocales; }

const LocaleRecord& localeRecordFor(std::string_view posixLocale) {
  // language[_territory][.codeset][@modifier]: the code set says nothing
  // about the language; the modifier does (sr_RS@latin, ca_ES@valencia).
  const size_t at = posixLocale.find('@');
  // The modifier keeps its '@', so it can be appended again once the code set has been dropped.
  const std::string_view modifier = at == std::string_view::npos ? "" : posixLocale.substr(at);
  // With no '@', at is npos and substr keeps the whole name; the '.' search below works the same
  // way.
  const std::string_view withoutModifier = posixLocale.substr(0, at);
  const std::string_view languageAndTerritory = withoutModifier.substr(0, withoutModifier.find('.'));

  // Worked example: "sr_RS.UTF-8@latin" splits into modifier "@latin" and "sr_RS", so
  // "sr_RS@latin" is found here. With no modifier, this step tries the same name as the next one.
  if (const LocaleRecord* exact = find(std::string(languageAndTerritory) + std::string(modifier))) return *exact;
  // An unknown modifier is dropped here: "sr_RS@foo" falls back to the Cyrillic sr_RS record.
  if (const LocaleRecord* territory = find(languageAndTerritory)) return *territory;
  const std::string_view language = languageOf(languageAndTerritory);
  // The scan is skipped for an empty name; "C" and "POSIX" do reach it but match no record's
  // language, so they end at the fallback.
  if (!language.empty()) {
    // The first record of the language wins: "pt" gives pt_BR (0x0416), "es_XX" gives es_ES and
    // "zh" gives zh_CN.
    for (const LocaleRecord& record : kLocales) {
      if (languageOf(record.posixName) == language) return record;
    }
  }
  // Reached by "C", "POSIX", the empty name and any language the table lacks.
  return kLocales[kEnglishUnitedStates];
}

const LocaleRecord* localeRecordForId(uint16_t localeId) {
  // The first match wins: nb_NO and no_NO share 0x0414, so this identifier always gives nb_NO.
  for (const LocaleRecord& record : kLocales) {
    if (record.localeId == localeId) return &record;
  }
  return nullptr;
}
