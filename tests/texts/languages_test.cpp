// The language records: table numbers, files, code pages and the locales that
// choose each language at start.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "table_fixture.h"
#include "texts/code_page_conversion.h"
#include "texts/embedded_tables.h"
#include "texts/languages.h"

namespace {

// Besides counting the thirty records, the two sets must also hold 30 each. So no table number or
// file name is shared.
TEST(Languages, ThirtyWithDistinctTableNumbersAndFiles) {
  std::set<int> resources;
  std::set<std::string> files;
  for (const LanguageRecord& language : allLanguages()) {
    resources.insert(language.resource);
    files.insert(language.fileName);
  }
  EXPECT_EQ(allLanguages().size(), 30u);
  EXPECT_EQ(resources.size(), 30u);
  EXPECT_EQ(files.size(), 30u);
}

// Each lookup must return the record's names, charset and code page. Table number 137 belongs to
// no record and gives nullptr.
TEST(Languages, LookupByTableNumber) {
  const struct {
    int resource;
    const char* englishName;
    const char* fileName;
    int charset;
    int codePage;
  } cases[] = {
      {139, "English", "English.txt", 0, 1252},
      {141, "Chinese Simplified", "Chinese.txt", 134, 936},
      {145, "Chinese Traditional", "ChineseT.txt", 136, 950},
      {142, "Brazilian", "Brazilian.txt", 0, 1252},
      {153, "Hebrew", "Hebrew.txt", 177, 1255},
      {161, "Slovenian", "Slovenian.txt", 238, 1250},
      {162, "Spanish", "Spanish.txt", 0, 1252},
      {164, "Thai", "Thai.txt", 222, 874},
      {165, "Turkish", "Turkish.txt", 162, 1254},
  };
  for (const auto& c : cases) {
    const LanguageRecord* language = languageByResource(c.resource);
    ASSERT_NE(language, nullptr) << c.resource;
    EXPECT_STREQ(language->englishName, c.englishName);
    EXPECT_STREQ(language->fileName, c.fileName);
    EXPECT_EQ(language->charset, c.charset) << c.englishName;
    EXPECT_EQ(language->codePage, c.codePage) << c.englishName;
  }
  EXPECT_EQ(languageByResource(137), nullptr);
}

// For each locale every record is asked whether it is chosen at start, and at most one may say
// yes. Several locales can share a table: 0x0804 and 0x1004 both give 141. 0x0411 and 0x0412 match
// no record, so the expected number is 0.
TEST(Languages, UserLocaleChoosesTheTableAtStart) {
  const struct {
    uint16_t locale;
    int resource;  // 0: no language of its own (English by default)
  } cases[] = {
      {0x0416, 142}, {0x0816, 160}, {0x0804, 141}, {0x1004, 141}, {0x0404, 145}, {0x0C04, 145},
      {0x1404, 145}, {0x0409, 139}, {0x0809, 139}, {0x0407, 135}, {0x0419, 140}, {0x0424, 161},
      {0x043E, 157}, {0x0411, 0},   {0x0412, 0},
  };
  for (const auto& c : cases) {
    int chosen = 0;
    int matches = 0;
    for (const LanguageRecord& language : allLanguages()) {
      if (chosenAtStartFor(language, c.locale)) {
        chosen = language.resource;
        ++matches;
      }
    }
    // The locale is printed in hex, the form the cases are written in.
    EXPECT_LE(matches, 1) << std::hex << c.locale;
    EXPECT_EQ(chosen, c.resource) << std::hex << c.locale;
  }
}

// "Ok" is ASCII, so every record's code page must give it byte for byte. Four bytes of room leave
// space beyond the two needed.
TEST(Languages, EveryCodePageConverts) {
  const std::vector<uint8_t> text = utf16le(u"Ok");
  for (const LanguageRecord& language : allLanguages()) {
    char buffer[4];
    const ConversionResult result = utf16ToCodePage(text, language.codePage, buffer);
    EXPECT_EQ(result.error, ConversionError::None) << language.englishName;
    EXPECT_EQ(std::string(buffer, result.length), "Ok") << language.englishName;
  }
}

// Every compiled-in table must be some record's file. English.txt must be among them, since
// unknown choices fall back to English.
TEST(Languages, EveryCompiledInTableBelongsToALanguage) {
  bool english = false;
  for (const EmbeddedTable& table : embeddedTables()) {
    bool known = false;
    for (const LanguageRecord& language : allLanguages()) known = known || std::strcmp(table.fileName, language.fileName) == 0;
    EXPECT_TRUE(known) << table.fileName << " is no language's file name";
    english = english || std::strcmp(table.fileName, "English.txt") == 0;
  }
  EXPECT_TRUE(english);
}

}  // namespace
