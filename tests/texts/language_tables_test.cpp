// Every compiled-in language table: its format, the lines its roles leave
// empty, and only characters its own code page can carry.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "table_text.h"
#include "texts/code_page_conversion.h"
#include "texts/languages.h"
#include "texts/text_lines.h"

namespace {

const std::set<int> kEmptyLines{15, 17, 21, 28, 30, 33, 36, 40, 57, 65, 67, 73, 77};

TEST(LanguageTables, AllThirtyAreCompiledIn) {
  for (const LanguageRecord& language : allLanguages()) {
    EXPECT_TRUE(languageTableBytes(language).has_value()) << language.fileName;
  }
}

TEST(LanguageTables, Utf16WithBomAnd79CrLfLinesEmptyWhereTheRolesSay) {
  for (const LanguageRecord& language : allLanguages()) {
    SCOPED_TRACE(language.fileName);
    const auto bytes = languageTableBytes(language);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_GE(bytes->size(), 2u);
    EXPECT_EQ(bytes->size() % 2, 0u);
    EXPECT_EQ((*bytes)[0], 0xFF);
    EXPECT_EQ((*bytes)[1], 0xFE);

    const std::u16string units = tableUnits(*bytes);
    EXPECT_TRUE(units.ends_with(u"\r\n")) << "the last line would be lost";
    for (size_t i = 0; i < units.size(); ++i) {
      const bool crlf = units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n';
      if (crlf) ++i;
      EXPECT_TRUE(crlf || (units[i] != u'\r' && units[i] != u'\n')) << "lone line break at unit " << i;
    }

    const std::vector<std::string> lines = tableLinesUtf8(*bytes);
    ASSERT_EQ(lines.size(), static_cast<size_t>(kTextLineCount));
    for (int n = 1; n <= kTextLineCount; ++n) {
      EXPECT_EQ(lines[n - 1].empty(), kEmptyLines.contains(n)) << "line " << n << ": \"" << lines[n - 1] << "\"";
    }
  }
}

// Loading with the language's own code page and reading the result back
// gives the table's text again: no character became the default character.
TEST(LanguageTables, OwnCodePageCarriesEveryCharacter) {
  for (const LanguageRecord& language : allLanguages()) {
    SCOPED_TRACE(language.fileName);
    setCodePage(language.codePage);
    ASSERT_TRUE(loadLanguageTable(language.resource));
    const std::vector<std::string> expected = tableLinesUtf8(language);
    ASSERT_EQ(expected.size(), static_cast<size_t>(kTextLineCount));
    for (int n = 1; n <= kTextLineCount; ++n) {
      EXPECT_EQ(codePageToUtf8(textLine(n), language.codePage), expected[n - 1]) << "line " << n;
    }
  }
}

}  // namespace
