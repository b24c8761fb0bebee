// The language list and the change of language.
#include <gtest/gtest.h>

#include <algorithm>

#include "language_test_support.h"
#include "texts/language_list.h"
#include "texts/language_state.h"
#include "texts/script_support.h"
#include "texts/start_language.h"
#include "texts/table_loading.h"

namespace {

// A plain linear search. The entries are few, and the tests need membership only, not position.
bool contains(const std::vector<std::string>& entries, const std::string& entry) {
  return std::find(entries.begin(), entries.end(), entry) != entries.end();
}

// Only the Western slot is filled; every other group keeps its default value. The Greek test below
// shows that such a group is left out of the list.
InstalledScriptFonts westernFontsOnly() {
  InstalledScriptFonts fonts;
  fonts[static_cast<size_t>(ScriptGroup::Western)] = {true, "Liberation Sans"};
  return fonts;
}

// Gives nullopt when no entry matches the current language name, else the matching entry's text. A
// test can then compare against a name or nullopt in one expression.
std::optional<std::string> preselected() {
  const std::vector<std::string> entries = languageListEntries();
  const std::optional<size_t> index = preselectedLanguageEntry(entries);
  if (!index) return std::nullopt;
  return entries[*index];
}

// On a 1252 system with only a Western font, the list is fifteen Western-script languages in
// sorted order. After a Greek font is reported and detection runs again, "Greek" joins under its
// English name and the list stays sorted.
TEST(LanguageList, WesternSystemWithoutAndWithAGreekFont) {
  InstalledScriptFonts fonts = westernFontsOnly();
  setInstalledScriptFonts(fonts);
  ASSERT_TRUE(detectStartLanguageFor(0x0407, 1252, "Deutsch"));
  const std::vector<std::string> expected{
      "Brazilian",  "Català",  "Dansk",     "Deutsch", "English", "Español", "Français",
      "Indonesia",        "Italiano",   "Melayu",  "Nederlands", "Norsk bokmål", "Português", "Suomi",
      "Svenska"};
  EXPECT_EQ(languageListEntries(), expected);
  // The native name passed to detection, "Deutsch", is itself an entry, so it is the one
  // preselected.
  EXPECT_EQ(preselected(), "Deutsch");

  fonts[static_cast<size_t>(ScriptGroup::Greek)] = {true, "DejaVu Sans"};
  setInstalledScriptFonts(fonts);
  ASSERT_TRUE(detectStartLanguageFor(0x0407, 1252, "Deutsch"));
  std::vector<std::string> withGreek = expected;
  withGreek.push_back("Greek");
  std::sort(withGreek.begin(), withGreek.end());
  EXPECT_EQ(languageListEntries(), withGreek);
}

// A language is listed under its native name when the system code page is its own group's, else
// under its English name. On 1251, "русский" and "български" appear while Polish shows as
// "Polish". On 1250, "Polski" appears and Russian shows as "Russian". Matching is exact, so
// "čeština" is present and "Čeština" absent.
TEST(LanguageList, OtherGroupsByNativeNameOnTheirOwnSystemElseByEnglishName) {
  forgetInstalledScriptFonts();  // every script has a font
  const struct {
    uint16_t localeId;
    int systemCodePage;
    std::vector<std::string> present;
    std::vector<std::string> absent;
    const char* preselected;
  } cases[] = {
      {0x0409, 1252, {"English", "Chinese Traditional", "Russian", "Greek", "Polish", "Thai", "Deutsch"},
       {"русский", "Polski", "German"}, "English"},
      {0x0419, 1251, {"русский", "български", "Polish", "German", "Brazilian", "English"},
       {"Russian", "Deutsch"}, "русский"},
      {0x0415, 1250, {"Polski", "čeština", "Slovenščina", "Hrvatski", "Russian", "French"}, {"Polish", "Čeština"}, "Polski"},
      {0x0404, 950, {"繁體中文", "Chinese Simplified", "Hebrew", "Dutch"}, {"Chinese Traditional"}, "繁體中文"},
      {0x040D, 1255, {"עברית", "Arabic"}, {"Hebrew"}, "עברית"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.systemCodePage);
    ASSERT_TRUE(detectStartLanguageFor(c.localeId, c.systemCodePage, ""));
    const std::vector<std::string> entries = languageListEntries();
    // With every script given a font, all 30 languages appear, each once, under whichever name
    // applies.
    EXPECT_EQ(entries.size(), 30u);
    for (const std::string& entry : c.present) EXPECT_TRUE(contains(entries, entry)) << entry;
    for (const std::string& entry : c.absent) EXPECT_FALSE(contains(entries, entry)) << entry;
    EXPECT_EQ(preselected(), c.preselected);
  }
}

// The case-insensitive match covers non-ASCII letters: "ESPAÑOL" with its uppercase Ñ matches
// "Español" at index 1. A name with no entry gives nullopt.
TEST(LanguageList, PreselectionIgnoresCase) {
  setCurrentLanguageName("ESPAÑOL");
  EXPECT_EQ(preselectedLanguageEntry({"Deutsch", "Español"}), 1u);
  setCurrentLanguageName("Klingon");
  EXPECT_EQ(preselectedLanguageEntry({"Deutsch", "Español"}), std::nullopt);
}

// Native and English names map to the same record: "Português" and "Portuguese" both load table
// 160. The unknown "Klingon" falls back to English table 139 and traces "Select default text"
// instead of "Select language text".
TEST(SwitchLanguage, EntryLoadsItsTableWithItsCodePageAndCharset) {
  forgetInstalledScriptFonts();
  const struct {
    const char* entry;
    int resource;
    const char* trace;
    int codePage;
    int charset;
    const char* face;
  } cases[] = {
      {"Brazilian", 142, "Select language text: Brazilian.txt", 1252, 0, "Arial"},
      {"Português", 160, "Select language text: Portuguese.txt", 1252, 0, "Arial"},
      {"Portuguese", 160, "Select language text: Portuguese.txt", 1252, 0, "Arial"},
      {"Chinese Simplified", 141, "Select language text: ChineseS.txt", 936, 134, "SimSun"},
      {"繁體中文", 145, "Select language text: ChineseT.txt", 950, 136, "MingLiU"},
      {"Thai", 164, "Select language text: Thai.txt", 874, 222, "Angsana New"},
      {"Arabic", 138, "Select language text: Arabic.txt", 1256, 178, "Arial"},
      {"English", 139, "Select language text: English.txt", 1252, 0, "Arial"},
      {"Klingon", 139, "Select default text: English.txt", 1252, 0, "Arial"},
  };
  ASSERT_TRUE(detectStartLanguageFor(0x0419, 1251, "русский"));
  // The trace file is opened after detection, so newLines returns only what each switch traces.
  TraceFile trace;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_TRUE(switchLanguage(c.entry));
    // Each load traces the chosen file, then the two lookup lines, each ending in CR LF.
    EXPECT_EQ(trace.newLines(), std::string(c.trace) + "\r\nLooking for languagedata\r\nLanguagedata found\r\n");
    EXPECT_TRUE(loadedTextsAre(c.resource));
    EXPECT_EQ(codePage(), c.codePage);
    EXPECT_EQ(fontCharset(), c.charset);
    EXPECT_EQ(fontFace(), c.face);
    // The entry is stored as given, even "Klingon", although English texts were loaded for it.
    EXPECT_EQ(currentLanguageName(), c.entry);
  }
}

TEST(SwitchLanguage, CurrentEntryDoesNotReloadAndNoEntryIsRefused) {
  ASSERT_TRUE(detectStartLanguageFor(0x0407, 1252, "Deutsch"));
  TraceFile trace;
  // A missing entry is refused. Choosing the current language returns true and traces nothing.
  EXPECT_FALSE(switchLanguage(std::nullopt));
  EXPECT_TRUE(switchLanguage("Deutsch"));
  EXPECT_EQ(trace.newLines(), "");

  // Nothing was loaded: a table that cannot be had shows up only if loaded.
  setTableBufferAllocator([](size_t) -> void* { return nullptr; });
  EXPECT_TRUE(switchLanguage("Deutsch"));
  // Passing nullptr returns to normal allocation, which the later loads depend on.
  setTableBufferAllocator(nullptr);
  EXPECT_EQ(trace.newLines(), "");
  // Table 135 is still loaded although every allocation would have failed, so the repeated choice
  // loaded nothing.
  EXPECT_TRUE(loadedTextsAre(135));
}

// A table that fails to load leaves the previous language in force, so the
// texts on the screens keep the code page and character set they were made
// with, and the same entry can be chosen again.
TEST(SwitchLanguage, FailedLoadKeepsThePreviousLanguage) {
  ASSERT_TRUE(detectStartLanguageFor(0x0407, 1252, "Deutsch"));
  setTableBufferAllocator([](size_t) -> void* { return nullptr; });
  // The switch still returns true. The failure shows only in the texts, code page, charset and
  // name, which all stay German.
  EXPECT_TRUE(switchLanguage("Russian"));
  setTableBufferAllocator(nullptr);
  EXPECT_TRUE(loadedTextsAre(135));
  EXPECT_EQ(codePage(), 1252);
  EXPECT_EQ(fontCharset(), 0);
  EXPECT_EQ(currentLanguageName(), "Deutsch");

  // The name stayed "Deutsch", so "Russian" is a change again, and this time it loads table 140
  // with page 1251.
  EXPECT_TRUE(switchLanguage("Russian"));
  EXPECT_TRUE(loadedTextsAre(140));
  EXPECT_EQ(codePage(), 1251);
}

// Russian user, Western system: default characters until Russian is chosen.
TEST(SwitchLanguage, ChoosingRussianConvertsWithItsOwnCodePage) {
  forgetInstalledScriptFonts();
  ASSERT_TRUE(detectStartLanguageFor(0x0419, 1252, "русский"));
  // Table 140 is chosen at start but converted with 1252. Read back, it differs from the table, so
  // this check is false.
  EXPECT_FALSE(loadedTextsAre(140));
  EXPECT_NE(textLine(10).find('?'), std::string::npos);
  const std::vector<std::string> entries = languageListEntries();
  EXPECT_TRUE(contains(entries, "Russian"));
  // The system is not Cyrillic, so the list shows "Russian", while the current name is "русский".
  // No entry matches, so none is preselected.
  EXPECT_EQ(preselectedLanguageEntry(entries), std::nullopt);

  EXPECT_TRUE(switchLanguage("Russian"));
  EXPECT_EQ(codePage(), 1251);
  EXPECT_EQ(fontCharset(), 204);
  EXPECT_TRUE(loadedTextsAre(140));
  EXPECT_EQ(textLine(10).find('?'), std::string::npos);
}

}  // namespace
