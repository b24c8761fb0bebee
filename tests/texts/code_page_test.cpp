// Code-page text to UTF-8 for the terminal, and the bounds of the conversion
// into a code page.
#include <gtest/gtest.h>

#include <array>

#include "table_fixture.h"
#include "texts/code_page_conversion.h"
#include "texts/text_lines.h"

namespace {

// Each case pairs a code page with bytes in that page and the UTF-8 the conversion must give. The
// cases cover single-byte pages and two double-byte pages (936 and 950). In the double-byte pages
// a lead byte and its trail byte form one character, and the ASCII "a" after them passes through
// unchanged.
TEST(CodePageToUtf8, ConvertsTheCodePagesOfTheTables) {
  const struct {
    int codePage;
    std::string text;
    std::string utf8;
  } cases[] = {
      {1252, "Gr\xFC\xDF \x80", "Gr\xC3\xBC\xC3\x9F \xE2\x82\xAC"},
      {1250, "\xA3\xF3\xBF", "\xC5\x81\xC3\xB3\xC5\xBC"},
      {1251, "\xCF\xF0\xE8", "\xD0\x9F\xD1\x80\xD0\xB8"},
      {1253, "\xC1\xE2", "\xCE\x91\xCE\xB2"},
      {1254, "\xDE\xFD", "\xC5\x9E\xC4\xB1"},
      {1255, "\xF9\xEC\xE5\xED", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D"},  // a page that combines characters
      {1256, "\xC7\xE1", "\xD8\xA7\xD9\x84"},
      {874, "\xA1\xA2", "\xE0\xB8\x81\xE0\xB8\x82"},
      {936, "\xD6\xD0" "a", "\xE4\xB8\xAD" "a"},
      {950, "\xA4\xA4" "a", "\xE4\xB8\xAD" "a"},
  };
  // The code page is streamed into the failure message, so a mismatch names the page it came from.
  for (const auto& c : cases) EXPECT_EQ(codePageToUtf8(c.text, c.codePage), c.utf8) << c.codePage;
}

// Whatever cannot be read becomes the one-byte default character '?', and the bytes around it keep
// their place. In the third case the lead byte with CR after it gives "?", and CR LF stays as
// "\r\n". With the unknown page 99999 only ASCII survives. An empty input gives an empty output.
TEST(CodePageToUtf8, BytesThatAreNoCharacterBecomeTheDefaultCharacter) {
  const struct {
    const char* name;
    int codePage;
    std::string text;
    std::string utf8;
  } cases[] = {
      {"byte the page leaves undefined", 1252, "a\x81" "b", "a?b"},
      {"lead byte at the end", 936, "a\xD6", "a?"},
      {"lead byte before no trail byte", 950, "\xA4\x0D\x0A", "?\r\n"},
      {"unknown code page keeps ASCII only", 99999, "ok \xE9", "ok ?"},
      {"empty", 1252, "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(codePageToUtf8(c.text, c.codePage), c.utf8) << c.name;
}

TEST(Utf16ToCodePage, NeverWritesBeyondItsOutput) {
  // Six bytes in page 936 means exactly six bytes of room are needed. Every room from 0 to 5 must
  // fail as a whole, with zero length, and never as a partial result.
  const std::vector<uint8_t> text = utf16le(u"\u4E2D\u4E2D\u4E2D");  // six bytes in 936
  for (size_t room = 0; room <= 6; ++room) {
    // The array is larger than any room offered and filled with '#'. Any write past the span would
    // show up as a changed byte.
    std::array<char, 16> buffer;
    buffer.fill('#');
    const ConversionResult result = utf16ToCodePage(text, 936, std::span(buffer.data(), room));
    if (room < 6) {
      EXPECT_EQ(result.error, ConversionError::InsufficientBuffer) << room;
      EXPECT_EQ(result.length, 0u) << room;
    } else {
      EXPECT_EQ(result.error, ConversionError::None);
      EXPECT_EQ(std::string(buffer.data(), result.length), "\xD6\xD0\xD6\xD0\xD6\xD0");
      // For this text the first converted character is two bytes long.
      EXPECT_EQ(result.firstCharacterLength, 2u);
    }
    // This runs for the full room too: every byte from `room` to the end of the 16-byte array must
    // still be '#'.
    for (size_t i = room; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], '#') << "room " << room << ", byte " << i;
  }
}

}  // namespace
