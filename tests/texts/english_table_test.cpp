// The English table as compiled into the program: its format and the texts
// the screens rely on.
#include <gtest/gtest.h>

#include <set>
#include <span>

#include "texts/languages.h"
#include "texts/text_lines.h"

namespace {

// A missing English record or missing bytes gives an empty span. The tests below then fail on
// their size assertions instead of dereferencing null.
std::span<const uint8_t> englishBytes() {
  const LanguageRecord* english = languageByResource(kEnglishResource);
  if (english == nullptr) return {};
  return languageTableBytes(*english).value_or(std::span<const uint8_t>{});
}

TEST(EnglishTable, IsUtf16WithBomAnd79LinesEachEndedWithCrLf) {
  const std::span<const uint8_t> bytes = englishBytes();
  ASSERT_GE(bytes.size(), 4u);
  ASSERT_EQ(bytes.size() % 2, 0u);
  EXPECT_EQ(bytes[0], 0xFF);
  EXPECT_EQ(bytes[1], 0xFE);

  std::u16string text;
  // Decoding starts after the two-byte mark and joins each pair little-endian, low byte first and
  // high byte shifted by 8. The even size asserted above keeps i + 1 in range.
  for (size_t i = 2; i < bytes.size(); i += 2) text += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  int lineEnds = 0;
  // Each CR must have an LF after it, and each LF a CR before it. Only the CRs are counted, so one
  // CR LF pair counts as one line end.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\r') {
      ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == u'\n') << "lone CR at unit " << i;
      ++lineEnds;
    } else if (text[i] == u'\n') {
      ASSERT_TRUE(i > 0 && text[i - 1] == u'\r') << "lone LF at unit " << i;
    }
  }
  // There must be exactly kTextLineCount line ends. The table must also end in CR LF, because the
  // loader drops a final line that has none.
  EXPECT_EQ(lineEnds, kTextLineCount);
  EXPECT_TRUE(text.ends_with(u"\r\n")) << "the last line would be lost";
}

TEST(EnglishTable, EmptyExactlyWhereTheRolesAreEmpty) {
  ASSERT_TRUE(loadLanguageTable(kEnglishResource));
  // These are the line numbers left empty in the English table. Every other line from 1 to
  // kTextLineCount must hold text.
  const std::set<int> empty{15, 17, 21, 28, 30, 33, 36, 40, 57, 65, 67, 73, 77};
  for (int n = 1; n <= kTextLineCount; ++n) {
    EXPECT_EQ(textLine(n).empty(), empty.contains(n)) << "line " << n << ": \"" << textLine(n) << "\"";
  }
}

TEST(EnglishTable, TextsTheScreensShow) {
  ASSERT_TRUE(loadLanguageTable(kEnglishResource));
  const struct {
    int line;
    const char* text;
  } cases[] = {
      {1, "UpdateTool"},
      {2, "Select your language ..."},
      {14, "Please wait..."},
      {24, "COM port(s) found"},
      {43, "Not enough memory available"},
      {45, "The mobile's battery is too low. Please charge at first!"},
      {46, "Error on reading new Mobile-SW, not enough memory"},
      {55, "Overflow on error list!"},
      {64, "Press the ON/OFF key on your phone."},
      {66, "QUORVEX Enduser Agreement"},
  };
  for (const auto& c : cases) EXPECT_EQ(textLine(c.line), c.text) << "line " << c.line;
}

TEST(EnglishTable, AgreementFitsItsDialogAndPointsToTheFullTerms) {
  ASSERT_TRUE(loadLanguageTable(kEnglishResource));
  // The lines from 66 to the end must each fit 60 bytes.
  for (int n = 66; n <= kTextLineCount; ++n) EXPECT_LE(textLine(n).size(), 60u) << "line " << n;
  EXPECT_NE((textLine(78) + " " + textLine(79)).find("LicenceAgreement.txt"), std::string::npos);
}

}  // namespace
