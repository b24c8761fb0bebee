// Conversions with the system's code page tables, one character at a time,
// against the byte values the code pages define.
#include "platform/code_pages.h"

#include <gtest/gtest.h>

#include <string>

namespace platform {
namespace {

using Direction = CodePageConverter::Direction;

std::string toCodePage(int codePage, const std::u16string& character) {
  CodePageConverter converter(codePage, Direction::kUtf16ToCodePage);
  char out[16] = {};
  const std::size_t length =
      converter.convertOne(reinterpret_cast<const char*>(character.data()), character.size() * 2, out, sizeof out);
  return std::string(out, length);
}

std::string toUtf8(int codePage, const std::string& bytes) {
  CodePageConverter converter(codePage, Direction::kCodePageToUtf8);
  char out[16] = {};
  return std::string(out, converter.convertOne(bytes.data(), bytes.size(), out, sizeof out));
}

struct Character {
  int codePage;
  std::u16string utf16;
  std::string bytes;  // in the code page
  std::string utf8;
};

TEST(CodePages, CharactersConvertBothWays) {
  const Character characters[] = {
      {1252, u"\u20AC", "\x80", "\xE2\x82\xAC"},          // euro sign
      {1252, u"\u00E9", "\xE9", "\xC3\xA9"},              // é
      {1251, u"\u0416", "\xC6", "\xD0\x96"},              // Ж
      {1251, u"\u044F", "\xFF", "\xD1\x8F"},              // я
      {1253, u"\u03A9", "\xD9", "\xCE\xA9"},              // Ω
      {1253, u"\u0386", "\xA2", "\xCE\x86"},              // Ά
      {1255, u"\u05D0", "\xE0", "\xD7\x90"},              // א
      {1255, u"\u05EA", "\xFA", "\xD7\xAA"},              // ת
      {932, u"\u3042", "\x82\xA0", "\xE3\x81\x82"},       // あ
      {932, u"\uFF71", "\xB1", "\xEF\xBD\xB1"},           // ｱ, one byte
      {936, u"\u4E2D", "\xD6\xD0", "\xE4\xB8\xAD"},       // 中
      {936, u"A", "A", "A"},
  };
  for (const Character& c : characters) {
    SCOPED_TRACE(::testing::Message() << "code page " << c.codePage << ", byte " << int(uint8_t(c.bytes[0])));
    EXPECT_EQ(toCodePage(c.codePage, c.utf16), c.bytes);
    EXPECT_EQ(toUtf8(c.codePage, c.bytes), c.utf8);
  }
}

TEST(CodePages, WhatACodePageLacksConvertsToNothing) {
  // Never a look-alike (best fit would make Ā an A, and ∞ an 8) nor a question mark.
  EXPECT_EQ(toCodePage(1252, u"\u0100"), "");
  EXPECT_EQ(toCodePage(1252, u"\u221E"), "");
  EXPECT_EQ(toCodePage(1252, u"\u4E2D"), "");
  EXPECT_EQ(toCodePage(1251, u"\u00E9"), "");
  EXPECT_EQ(toCodePage(932, u"\U0001F600"), "");        // a surrogate pair no code page holds
  EXPECT_EQ(toCodePage(1252, std::u16string(1, u'\xD800')), "");  // half a pair
  // A lead byte without its trail byte, and a lead byte with a byte that cannot follow it.
  EXPECT_EQ(toUtf8(932, "\x82"), "");
  EXPECT_EQ(toUtf8(936, "\xD6"), "");
  EXPECT_EQ(toUtf8(932, "\x82\x20"), "");
}

TEST(CodePages, OnlyCodePagesTheSystemHasAreValid) {
  for (int codePage : {1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 874, 932, 936, 949, 950}) {
    EXPECT_TRUE(CodePageConverter(codePage, Direction::kUtf16ToCodePage).valid()) << codePage;
  }
  for (int codePage : {0, 1, 12345}) {
    CodePageConverter converter(codePage, Direction::kCodePageToUtf8);
    EXPECT_FALSE(converter.valid()) << codePage;
    char out[4];
    EXPECT_EQ(converter.convertOne("A", 1, out, sizeof out), 0u);
  }
}

}  // namespace
}  // namespace platform
