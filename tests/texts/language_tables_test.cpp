// Every compiled-in language table: its format, the lines its roles leave
// empty, and only characters its own code page can carry.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "host/product_variant.h"
#include "table_text.h"
#include "texts/code_page_conversion.h"
#include "texts/languages.h"
#include "texts/text_lines.h"

namespace {

// Both programs' table sets: R10's as translated, R05's derived from them
// without the agreement's licence paragraph (full lines 68 to 73).
struct TableSetCase {
  const ProductVariant* variant;
  std::set<int> emptyLines;
};

class LanguageTables : public ::testing::TestWithParam<TableSetCase> {
 protected:
  void SetUp() override { setProductVariant(*GetParam().variant); }
  void TearDown() override { setProductVariant(kR10Variant); }
  int lineCount() const { return GetParam().variant->tableLineCount; }
};

INSTANTIATE_TEST_SUITE_P(
    Sets, LanguageTables,
    ::testing::Values(TableSetCase{&kR10Variant, {15, 17, 21, 28, 30, 33, 36, 40, 57, 65, 67, 73, 77}},
                      TableSetCase{&kR05Variant, {15, 17, 21, 28, 30, 33, 36, 40, 57, 65, 67, 71}}),
    [](const auto& p) { return std::string(p.param.variant->name); });

TEST_P(LanguageTables, AllThirtyAreCompiledIn) {
  for (const LanguageRecord& language : allLanguages()) {
    EXPECT_TRUE(languageTableBytes(language).has_value()) << language.fileName;
  }
}

TEST_P(LanguageTables, Utf16WithBomAndCrLfLinesEmptyWhereTheRolesSay) {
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
    ASSERT_EQ(lines.size(), static_cast<size_t>(lineCount()));
    for (int n = 1; n <= lineCount(); ++n) {
      EXPECT_EQ(lines[n - 1].empty(), GetParam().emptyLines.contains(n)) << "line " << n << ": \"" << lines[n - 1] << "\"";
    }
  }
}

// Loading with the language's own code page and reading the result back
// gives the table's text again: no character became the default character.
TEST_P(LanguageTables, OwnCodePageCarriesEveryCharacter) {
  for (const LanguageRecord& language : allLanguages()) {
    SCOPED_TRACE(language.fileName);
    setCodePage(language.codePage);
    ASSERT_TRUE(loadLanguageTable(language.resource));
    const std::vector<std::string> expected = tableLinesUtf8(language);
    ASSERT_EQ(expected.size(), static_cast<size_t>(lineCount()));
    for (int n = 1; n <= lineCount(); ++n) {
      EXPECT_EQ(codePageToUtf8(textLine(n), language.codePage), expected[n - 1]) << "line " << n;
    }
    for (int n = lineCount() + 1; n <= kTextLineCount; ++n) EXPECT_EQ(textLine(n), "") << "line " << n;
  }
}

// Every screen line keeps its number in R05; only the agreement is shorter.
TEST(ShortTables, AreTheFullTablesWithoutTheLicenceParagraph) {
  for (const LanguageRecord& language : allLanguages()) {
    SCOPED_TRACE(language.fileName);
    setProductVariant(kR10Variant);
    const std::vector<std::string> full = tableLinesUtf8(language);
    setProductVariant(kR05Variant);
    const std::vector<std::string> shortened = tableLinesUtf8(language);
    setProductVariant(kR10Variant);
    ASSERT_EQ(full.size(), 79u);
    ASSERT_EQ(shortened.size(), 73u);
    for (int n = 1; n <= 73; ++n) EXPECT_EQ(shortened[n - 1], full[n < 68 ? n - 1 : n + 5]) << "line " << n;
  }
}

}  // namespace
