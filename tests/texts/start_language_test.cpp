// The start language: from the environment's locale to the locale
// identifier and code page, the table chosen for it, its character set and
// the name the list preselects, with the trace lines.
#include <gtest/gtest.h>

#include <cstdlib>

#include "language_test_support.h"
#include "texts/language_state.h"
#include "texts/locale_table.h"
#include "texts/script_support.h"
#include "texts/start_language.h"

namespace {

// The encoding suffix is ignored: "ru_RU.KOI8-R" still gives page 1251. A modifier can change the
// result: "sr_RS@latin" gives 0x241A with 1250, while "sr_RS" gives 0x281A with 1251. A bare
// language takes a default territory ("pt" gives 0x0416), as does an unknown one ("de_XX" gives
// 0x0407). "C", "POSIX", an empty string and "xx_YY" all give 0x0409 with 1252.
TEST(LocaleTable, PosixLocaleToLocaleIdentifierAndCodePage) {
  const struct {
    const char* posix;
    uint16_t localeId;
    int codePage;
  } cases[] = {
      {"pt_BR.UTF-8", 0x0416, 1252},  {"pt_PT.UTF-8", 0x0816, 1252}, {"pt", 0x0416, 1252},
      {"zh_CN.UTF-8", 0x0804, 936},   {"zh_SG", 0x1004, 936},        {"zh_TW.UTF-8", 0x0404, 950},
      {"zh_HK.UTF-8", 0x0C04, 950},   {"zh", 0x0804, 936},           {"de_DE.UTF-8", 0x0407, 1252},
      {"de_AT@euro", 0x0C07, 1252},   {"de_XX", 0x0407, 1252},       {"ru_RU.KOI8-R", 0x0419, 1251},
      {"el_GR.UTF-8", 0x0408, 1253},  {"tr_TR", 0x041F, 1254},       {"he_IL.UTF-8", 0x040D, 1255},
      {"ar_EG.UTF-8", 0x0C01, 1256},  {"th_TH.UTF-8", 0x041E, 874},  {"pl_PL", 0x0415, 1250},
      {"ja_JP.UTF-8", 0x0411, 932},   {"ko_KR.EUC-KR", 0x0412, 949}, {"lt_LT", 0x0427, 1257},
      {"vi_VN", 0x042A, 1258},        {"sr_RS", 0x281A, 1251},       {"sr_RS@latin", 0x241A, 1250},
      {"ca_ES@valencia", 0x0803, 1252}, {"ms_MY", 0x043E, 1252},     {"nb_NO.UTF-8", 0x0414, 1252},
      {"C", 0x0409, 1252},            {"POSIX", 0x0409, 1252},       {"C.UTF-8", 0x0409, 1252},
      {"", 0x0409, 1252},             {"xx_YY", 0x0409, 1252},
  };
  for (const auto& c : cases) {
    const LocaleRecord& record = localeRecordFor(c.posix);
    EXPECT_EQ(record.localeId, c.localeId) << c.posix;
    EXPECT_EQ(record.ansiCodePage, c.codePage) << c.posix;
  }
}

// Each locale's own code page is the system's; fonts for every script.
TEST(StartLanguage, LocaleChoosesTableCharsetAndName) {
  // Chinese, Hebrew, Arabic, Thai, Russian, Turkish and Slovenian bring their own charsets, and
  // the Western languages use 0. ja_JP and ko_KR have no table, so English 139 is loaded, yet
  // their native names are kept as the current name.
  const struct {
    const char* posix;
    int resource;
    int charset;
    const char* name;
  } cases[] = {
      {"pt_BR", 142, 0, "Brazilian"},
      {"pt_PT", 160, 0, "Português"},
      {"zh_HK", 145, 136, "繁體中文"},
      {"zh_TW", 145, 136, "繁體中文"},
      {"zh_MO", 145, 136, "繁體中文"},
      {"zh_CN", 141, 134, "简体中文"},
      {"zh_SG", 141, 134, "简体中文"},
      {"ja_JP", 139, 0, "日本語"},
      {"ko_KR", 139, 0, "한국어"},
      {"en_GB", 139, 0, "English"},
      {"de_AT", 135, 0, "Deutsch"},
      {"es_MX", 162, 0, "Español"},
      {"he_IL", 153, 177, "עברית"},
      {"ar_SA", 138, 178, "العربية"},
      {"th_TH", 164, 222, "ไทย"},
      {"ru_RU", 140, 204, "русский"},
      {"tr_TR", 165, 162, "Türkçe"},
      {"sl_SI", 161, 238, "Slovenščina"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.posix);
    const LocaleRecord& locale = localeRecordFor(c.posix);
    // The system code page passed is the locale's own, so codePage() must equal it in every case.
    ASSERT_TRUE(detectStartLanguageFor(locale.localeId, locale.ansiCodePage, locale.nativeName));
    EXPECT_TRUE(loadedTextsAre(c.resource));
    EXPECT_EQ(codePage(), locale.ansiCodePage);
    EXPECT_EQ(fontCharset(), c.charset);
    // For pt_BR the name is "Brazilian", the same text as that language's list entry.
    EXPECT_EQ(currentLanguageName(), c.name);
  }
}

// The trace shows the code page in decimal and the locale id in hex without leading zeros plus 'h'
// (0x0416 gives "416h"). The name traced for 0x0416 is "Brazilian", not the "português" passed in.
// For 0x0411, which has no table, the passed name stays and the file is traced as "Default text".
TEST(StartLanguage, TracesCodePageLocaleNameAndTable) {
  TraceFile trace;
  ASSERT_TRUE(detectStartLanguageFor(0x0416, 1252, "português"));
  EXPECT_EQ(trace.newLines(),
            "Codepage: 1252\r\nLocale ID: 416h\r\nNative Language Name: Brazilian\r\n"
            "Language text: Brazilian.txt\r\nLooking for languagedata\r\nLanguagedata found\r\n");
  ASSERT_TRUE(detectStartLanguageFor(0x0411, 932, "日本語"));
  EXPECT_EQ(trace.newLines(),
            "Codepage: 932\r\nLocale ID: 411h\r\nNative Language Name: 日本語\r\n"
            "Default text: English.txt\r\nLooking for languagedata\r\nLanguagedata found\r\n");
}

// detectStartLanguage reads LC_ALL, set here with overwrite on. he_IL gives table 153, page 1255
// and right-to-left layout. "C" gives English and turns the layout off again, so the layout is set
// anew on each detection, not kept.
TEST(StartLanguage, FollowsTheEnvironment) {
  setenv("LC_ALL", "he_IL.UTF-8", 1);
  ASSERT_TRUE(detectStartLanguage());
  EXPECT_TRUE(loadedTextsAre(153));
  EXPECT_EQ(codePage(), 1255);
  EXPECT_TRUE(rightToLeftLayout());

  setenv("LC_ALL", "C", 1);
  ASSERT_TRUE(detectStartLanguage());
  EXPECT_TRUE(loadedTextsAre(139));
  EXPECT_EQ(currentLanguageName(), "English");
  EXPECT_FALSE(rightToLeftLayout());
}

// A Russian user on a Western system: the Russian table is loaded, but with
// the system's code page, where every Cyrillic letter is the default character.
TEST(StartLanguage, ConvertsWithTheSystemCodePageNotTheLanguages) {
  ASSERT_TRUE(detectStartLanguageFor(0x0419, 1252, "русский"));
  // The charset follows the language (204), while the code page follows the system (1252).
  EXPECT_EQ(fontCharset(), 204);
  EXPECT_EQ(codePage(), 1252);
  const std::string start = textLine(10);
  ASSERT_FALSE(start.empty());
  EXPECT_EQ(start, std::string(start.size(), '?')) << start;
}

// Cyrillic is reported with a font but an empty face, and it still counts as available. With
// system page 1251, Cyrillic is the only group marked as the system's, and only Cyrillic and
// Western have fonts.
TEST(ScriptSupport, SystemGroupAndFontsFromTheInstalledFonts) {
  InstalledScriptFonts fonts;
  fonts[static_cast<size_t>(ScriptGroup::Western)] = {true, "Liberation Sans"};
  fonts[static_cast<size_t>(ScriptGroup::Cyrillic)] = {true, ""};
  setInstalledScriptFonts(fonts);
  detectScriptSupport(1251);
  for (const ScriptGroupRecord& group : scriptGroups()) {
    const bool cyrillic = group.group == ScriptGroup::Cyrillic;
    EXPECT_EQ(scriptSupport(group.group).systemCodePage, cyrillic) << group.codePage;
    EXPECT_EQ(scriptSupport(group.group).fontAvailable, cyrillic || group.group == ScriptGroup::Western)
        << group.codePage;
  }

  // A code page of no group (Baltic, Japanese) makes the system Western.
  for (int systemCodePage : {1257, 932}) {
    // Pages 1257 and 932 belong to no group, so Western is taken as the system group.
    detectScriptSupport(systemCodePage);
    EXPECT_TRUE(scriptSupport(ScriptGroup::Western).systemCodePage) << systemCodePage;
    EXPECT_FALSE(scriptSupport(ScriptGroup::Cyrillic).systemCodePage) << systemCodePage;
  }

  // Without a report (the terminal) every group has its font.
  forgetInstalledScriptFonts();
  // With no report at all, every group is treated as having its font.
  detectScriptSupport(1252);
  for (const ScriptGroupRecord& group : scriptGroups()) {
    EXPECT_TRUE(scriptSupport(group.group).fontAvailable) << group.codePage;
  }
}

// A reported face is used for its charset, as at 134. A group reported with an empty face falls
// back to the group's own face name, as at 222. A group marked without a font, groups never
// reported (136, 204) and an unknown charset (99) all give an empty face.
TEST(ChooseFont, FaceFromCharsetAndTheGroupsFont) {
  InstalledScriptFonts fonts;
  fonts[static_cast<size_t>(ScriptGroup::Western)] = {true, "Liberation Sans"};
  fonts[static_cast<size_t>(ScriptGroup::SimplifiedChinese)] = {true, "WenQuanYi Micro Hei"};
  fonts[static_cast<size_t>(ScriptGroup::Thai)] = {true, ""};
  fonts[static_cast<size_t>(ScriptGroup::Greek)] = {false, ""};
  setInstalledScriptFonts(fonts);
  detectScriptSupport(1252);
  const struct {
    int charset;
    const char* face;
  } cases[] = {
      {0, "Liberation Sans"},  {134, "WenQuanYi Micro Hei"}, {222, "Angsana New"},
      {161, ""},               {136, ""},                    {204, ""},
      {99, ""},
  };
  for (const auto& c : cases) {
    setFontCharset(c.charset);
    chooseFont();
    EXPECT_EQ(fontFace(), c.face) << c.charset;
  }

  forgetInstalledScriptFonts();
  detectScriptSupport(1252);
  // Once nothing is reported, each group's charset must select that group's own face name.
  for (const ScriptGroupRecord& group : scriptGroups()) {
    setFontCharset(group.charset);
    chooseFont();
    EXPECT_EQ(fontFace(), group.faceName) << group.charset;
  }
}

}  // namespace
