// Loading a table into the text lines: splitting, code pages, malformed
// tables, shortage of memory and concurrent readers.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/shared_state.h"
#include "table_fixture.h"
#include "texts/languages.h"
#include "texts/table_loading.h"
#include "texts/text_lines.h"

namespace {

// The vector is wrapped in a span for loadLanguageTableFrom, which also takes nullopt (see the
// test of tables not compiled in).
bool load(const std::vector<uint8_t>& table) { return loadLanguageTableFrom(std::span<const uint8_t>(table)); }

void expectLines(const std::string& prefix, int count) {
  for (int n = 1; n <= count; ++n) EXPECT_EQ(textLine(n), numberedLine(prefix, n)) << "line " << n;
}

// Lines split only at CR LF. Text after the last CR LF is dropped, a lone CR or LF stays inside
// its line, and each empty line keeps its number. Every line past the table reads as empty.
TEST(TableLoading, LinesAreTheTextsBeforeEachCrLf) {
  const struct {
    const char* name;
    std::u16string text;  // after the byte-order mark
    std::vector<std::string> lines;  // lines 1.. (all others empty)
  } cases[] = {
      {"plain", u"a\r\nb\r\n", {"a", "b"}},
      {"unterminated last line is lost", u"a\r\nb", {"a"}},
      {"lone CR and LF stay in the line", u"a\rb\nc\r\nd\r\n", {"a\rb\nc", "d"}},
      {"empty lines keep their place", u"\r\n\r\nc\r\n", {"", "", "c"}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(load(utf16le(std::u16string(kBom) + c.text))) << c.name;
    for (int n = 1; n <= kTextLineCount; ++n) {
      const std::string expected = n <= static_cast<int>(c.lines.size()) ? c.lines[n - 1] : "";
      EXPECT_EQ(textLine(n), expected) << c.name << ", line " << n;
    }
  }
  // Numbers outside 1 to kTextLineCount, here 0 and 80, read as empty text rather than failing.
  EXPECT_EQ(textLine(0), "");
  EXPECT_EQ(textLine(80), "");
}

TEST(TableLoading, OnlyTheFirst79LinesAreUsed) {
  std::vector<uint8_t> table = numberedTable(u"line ", 81);
  ASSERT_TRUE(load(table));
  expectLines("line ", kTextLineCount);

  // The 79th line without its CR LF is shown empty.
  table = numberedTable(u"line ", 79);
  table.erase(table.end() - 4, table.end());  // the last CR LF
  ASSERT_TRUE(load(table));
  expectLines("line ", 78);
  EXPECT_EQ(textLine(79), "");
}

// The conversion uses whatever page was set before the load. Pages 1252 and 1250 lack the ten
// Cyrillic letters, giving ten '?' before " OK". Page 1251 gives one byte per letter.
TEST(TableLoading, ConvertsWithTheCurrentCodePage) {
  const std::u16string russian = u"\u041E\u0431\u043D\u043E\u0432\u043B\u0435\u043D\u0438\u0435 OK";  // "Обновление OK"
  const struct {
    int codePage;
    std::string expected;
  } cases[] = {
      {1252, "?????????? OK"},
      {1251, "\xCE\xE1\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5 OK"},
      {1250, "?????????? OK"},
  };
  for (const auto& c : cases) {
    setCodePage(c.codePage);
    ASSERT_TRUE(load(utf16le(std::u16string(kBom) + russian + u"\r\n"))) << c.codePage;
    EXPECT_EQ(textLine(1), c.expected) << c.codePage;
  }
}

// On load each Chinese character becomes two page bytes, and codePageToUtf8 brings them back. The
// Thai letter is missing from 936 and becomes a single '?' that stays '?' in UTF-8.
TEST(TableLoading, DoubleByteCodePagesRoundTrip) {
  const struct {
    int codePage;
    std::u16string text;
    std::string bytes;
    std::string utf8;
  } cases[] = {
      {936, u"\u66F4\u65B0 COM1", "\xB8\xFC\xD0\xC2 COM1", "\xE6\x9B\xB4\xE6\x96\xB0 COM1"},   // simplified
      {950, u"\u66F4\u65B0 COM1", "\xA7\xF3\xB7\x73 COM1", "\xE6\x9B\xB4\xE6\x96\xB0 COM1"},   // traditional
      {936, u"\u0E01\u4E2D", "?\xD6\xD0", "?\xE4\xB8\xAD"},  // a Thai letter the page lacks
  };
  for (const auto& c : cases) {
    setCodePage(c.codePage);
    ASSERT_TRUE(load(utf16le(std::u16string(kBom) + c.text + u"\r\n"))) << c.codePage;
    EXPECT_EQ(textLine(1), c.bytes) << c.codePage;
    EXPECT_EQ(codePageToUtf8(textLine(1), c.codePage), c.utf8) << c.codePage;
  }
}

// All cases use page 1252. A trailing odd byte is dropped, and a lone high or low surrogate
// becomes '?'. A valid pair the page lacks becomes a single '?', since it is one character. The
// first unit is always skipped as the mark: without a mark, "Update" loses its 'U', and a second
// mark becomes '?'.
TEST(TableLoading, MalformedTablesGiveDefinedTexts) {
  const auto bytes = [](std::u16string text) { return utf16le(text); };
  const auto withByte = [](std::vector<uint8_t> table, uint8_t extra) {
    table.push_back(extra);
    return table;
  };
  const struct {
    const char* name;
    std::vector<uint8_t> table;
    std::string line1;
    std::string line2;
  } cases[] = {
      {"odd byte count: the last byte is no unit", withByte(bytes(u"\uFEFFab\r\ncd\r\n"), 'x'), "ab", "cd"},
      {"lone high surrogate", bytes(u"\uFEFFa\xD83D" u"b\r\n\xD83D\r\n"), "a?b", "?"},
      {"lone low surrogate", bytes(u"\uFEFF\xDE00" u"a\r\n"), "?a", ""},
      {"pair the code page lacks is one character", bytes(u"\uFEFF\xD83D\xDE00!\r\n"), "?!", ""},
      {"high surrogate before CR LF", bytes(u"\uFEFFa\xD83D\r\nb\r\n"), "a?", "b"},
      {"no byte-order mark: the first character goes", bytes(u"Update\r\nTool\r\n"), "pdate", "Tool"},
      {"only the byte-order mark", bytes(u"\uFEFF"), "", ""},
      {"byte-order mark twice", bytes(u"\uFEFF\uFEFFx\r\n"), "?x", ""},
  };
  for (const auto& c : cases) {
    // The page is set on each pass because other tests leave other pages in force.
    setCodePage(1252);
    ASSERT_TRUE(load(c.table)) << c.name;
    EXPECT_EQ(textLine(1), c.line1) << c.name;
    EXPECT_EQ(textLine(2), c.line2) << c.name;
  }
}

TEST(TableLoading, TablesThatYieldNothingKeepThePreviousTexts) {
  ASSERT_TRUE(load(numberedTable(u"old ")));
  setErrorLine1("");
  const struct {
    const char* name;
    std::vector<uint8_t> table;
    int codePage;
  } cases[] = {
      {"empty table", {}, 1252},
      {"a single byte", {0xFF}, 1252},
      {"code page the system cannot convert to", numberedTable(u"new "), 99999},
  };
  for (const auto& c : cases) {
    setCodePage(c.codePage);
    EXPECT_FALSE(load(c.table)) << c.name;
    expectLines("old ", kTextLineCount);
    EXPECT_EQ(errorLine1(), "") << c.name;
  }
}

// An unknown table number, missing bytes, and any record without compiled-in bytes all return
// false and leave the "old" lines in place.
TEST(TableLoading, TableNotCompiledInFailsCleanly) {
  ASSERT_TRUE(load(numberedTable(u"old ")));
  EXPECT_FALSE(loadLanguageTable(999));
  EXPECT_FALSE(loadLanguageTableFrom(std::nullopt));
  for (const LanguageRecord& language : allLanguages()) {
    if (!languageTableBytes(language)) {
      EXPECT_FALSE(loadLanguageTable(language.resource)) << language.fileName;
    }
  }
  expectLines("old ", kTextLineCount);
}

TEST(TableLoading, OutOfMemoryShowsLine43OfThePreviousTableAndKeepsItsTexts) {
  setTableBufferAllocator([](size_t) -> void* { return nullptr; });
  setErrorLine2("stale");
  EXPECT_FALSE(load(numberedTable(u"new ")));
  EXPECT_EQ(errorLine1(), "") << "no table was loaded before";
  EXPECT_EQ(errorLine2(), "");
  EXPECT_EQ(textLine(1), "");

  setTableBufferAllocator(nullptr);
  ASSERT_TRUE(load(numberedTable(u"old ")));
  // The second of the two buffers fails.
  static std::atomic<int> calls;
  calls = 0;
  setTableBufferAllocator([](size_t bytes) -> void* { return ++calls == 2 ? nullptr : std::malloc(bytes); });
  setErrorLine2("stale");
  EXPECT_FALSE(load(numberedTable(u"new ")));
  EXPECT_EQ(errorLine1(), "old 43");
  EXPECT_EQ(errorLine2(), "");
  expectLines("old ", kTextLineCount);
  setTableBufferAllocator(nullptr);
}

// A loader thread alternates the two tables 200 times while this thread reads every line. Any
// non-empty line must be line n of one table as a whole, never a mix of both.
TEST(TableLoading, ReadersSeeWholeLinesWhileTablesChange) {
  const std::vector<uint8_t> first = numberedTable(u"first table, line ");
  const std::vector<uint8_t> second = numberedTable(u"second table, line ");
  std::atomic<bool> done{false};
  std::thread loader([&] {
    for (int i = 0; i < 200; ++i) load(i % 2 == 0 ? first : second);
    done = true;
  });
  while (!done) {
    for (int n = 1; n <= kTextLineCount; ++n) {
      const std::string line = textLine(n);
      if (line.empty()) continue;  // before the first load
      ASSERT_TRUE(line == numberedLine("first table, line ", n) || line == numberedLine("second table, line ", n))
          << line;
    }
  }
  // The thread captures `first`, `second` and `done` by reference, so it is joined before they go
  // out of scope.
  loader.join();
}

}  // namespace
