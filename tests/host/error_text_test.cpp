// The owner's error lines from the library's latest error.
#include <gtest/gtest.h>

#include <cstring>

#include "doralex/doralex.h"
#include "doralex/frame/errors.h"
#include "host/error_text.h"
#include "host/shared_state.h"
#include "texts/text_lines.h"

namespace {

class ErrorText : public ::testing::Test {
 protected:
  // The expected lines come from language table 139 read with code page 1252, so both must be set
  // before any text is composed.
  void SetUp() override {
    resetSharedState();
    setCodePage(1252);
    ASSERT_TRUE(loadLanguageTable(139));
  }
};

TEST_F(ErrorText, AlternateCodeShowsTheLanguagesLine) {
  dlx::AddLibraryError(0, 0x604, "dd", {3, 115200});
  composeErrorText(0);
  EXPECT_EQ(libraryErrorText(), "Opening Comport 3 with Speed 115200 Baud not possible");
  EXPECT_EQ(errorLine1(), textLine(48));
}

// Without a language line, the code is written in lower-case hex with no prefix, followed by the
// library's message: 0x60F becomes "60f Malloc error".
TEST_F(ErrorText, WithoutAlternateCodeTheCodeAndMessageAreShown) {
  dlx::AddLibraryError(0, 0x60F);
  composeErrorText(0);
  EXPECT_EQ(errorLine1(), "60f Malloc error");
}

// An empty error list is shown as an unknown error with number 0, both as the library text and as
// the first line.
TEST_F(ErrorText, AnEmptyListIsAnUnknownNumberZero) {
  composeErrorText(0);
  EXPECT_EQ(errorLine1(), "Unknown Error Number 0 occured");
  EXPECT_EQ(libraryErrorText(), "Unknown Error Number 0 occured");
}

TEST_F(ErrorText, AnOverflowedListShowsTheOverflowLine) {
  for (int i = 0; i < 60; ++i) dlx::AddLibraryError(0, 0x60F);
  composeErrorText(0);
  EXPECT_EQ(errorLine1(), textLine(55));
  EXPECT_EQ(textLine(55), "Overflow on error list!");
}

// The descriptor holds one letter per parameter. Integers and texts are copied in order into their
// own arrays. Copying one byte short of each field keeps the zeroed last byte as a terminator.
dlx::LibraryErrorEntry Entry(const char* descriptor, std::initializer_list<int32_t> ints,
                             std::initializer_list<const char*> texts) {
  dlx::LibraryErrorEntry entry{};
  std::strncpy(entry.descriptor, descriptor, sizeof entry.descriptor - 1);
  int i = 0;
  for (int32_t v : ints) entry.intParams[i++] = v;
  i = 0;
  for (const char* t : texts) std::strncpy(entry.textParams[i++], t, dlx::kErrorTextSize - 1);
  return entry;
}

struct CompositionCase {
  const char* name;
  const char* message;
  dlx::LibraryErrorEntry entry;
  const char* expected;
};

class Composition : public ::testing::TestWithParam<CompositionCase> {};

// Each conversion takes the next descriptor letter, and the letter, not the conversion, decides
// whether an integer or a text is written. Long modifiers are 32-bit: -1 under %lX gives FFFFFFFF
// and -2 under %lu gives 4294967294. %n writes nothing. Conversions left over once the values run
// out, or a lone % at the end, are copied as written.
TEST_P(Composition, TheDescriptorDecidesTheKind) {
  EXPECT_EQ(composeLibraryMessage(GetParam().message, GetParam().entry), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Composition,
    ::testing::Values(
        CompositionCase{"IntegersAndTexts", "Update of %s SW not possible into a %s !", Entry("ss", {}, {"R10", "R12"}),
                        "Update of R10 SW not possible into a R12 !"},
        CompositionCase{"HexWithWidth", "at %02X%02X", Entry("dd", {0xA, 0x1B}, {}), "at 0A1B"},
        CompositionCase{"LongModifiersAreOurs", "from %lXh to %lu", Entry("dd", {-1, -2}, {}),
                        "from FFFFFFFFh to 4294967294"},
        // A text where the message asks for a number: the text is written, never read as a number.
        CompositionCase{"TextForANumber", "value %d", Entry("s", {}, {"abc"}), "value abc"},
        // A number where the message asks for a text: the number is written, never read as a pointer.
        CompositionCase{"NumberForAText", "name %s", Entry("d", {42}, {}), "name 42"},
        CompositionCase{"WritesNothingForN", "a%nb", Entry("d", {1}, {}), "ab"},
        CompositionCase{"PercentSign", "100%% of %d", Entry("d", {7}, {}), "100% of 7"},
        CompositionCase{"MoreConversionsThanValues", "%d and %d", Entry("d", {5}, {}), "5 and %d"},
        CompositionCase{"StarWidthIsIgnored", "[%*d]", Entry("d", {9}, {}), "[9]"},
        CompositionCase{"UnfinishedAtTheEnd", "ends in %", Entry("d", {1}, {}), "ends in %"}),
    [](const auto& p) { return std::string(p.param.name); });

// The format is over 3000 characters and the text parameter has no terminator. The result is still
// cut to kErrorTextSize - 1 characters and starts with the parameter's bytes.
TEST(ComposedText, IsCutToTheLibrarysTextSize) {
  std::string wide(3000, 'x');
  dlx::LibraryErrorEntry entry = Entry("s", {}, {});
  std::memset(entry.textParams[0], 'y', dlx::kErrorTextSize);  // not terminated
  const std::string text = composeLibraryMessage(("%s" + wide).c_str(), entry);
  EXPECT_EQ(text.size(), static_cast<size_t>(dlx::kErrorTextSize - 1));
  EXPECT_EQ(text.substr(0, 5), "yyyyy");
}

}  // namespace
