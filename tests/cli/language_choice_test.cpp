// The terminal's language: named in English or in its own words, or taken
// from the locale; printed as UTF-8; right to left for Hebrew and Arabic.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cli/language_choice.h"
#include "cli/terminal_output.h"
#include "texts/languages.h"
#include "texts/table_text.h"

namespace {

// Loads the resource's table as UTF-8 lines and compares six sample lines with what TerminalOutput
// now prints. TerminalOutput::text counts from 1, so text(2) is compared with expected[1].
void expectTextsOf(int resource) {
  const std::vector<std::string> expected = tableLinesUtf8(resource);
  ASSERT_EQ(expected.size(), 79u);
  for (int n : {2, 10, 16, 24, 45, 68}) EXPECT_EQ(TerminalOutput::text(n), expected[n - 1]) << "line " << n;
}

// The same resource must be reachable by its English name and by its native name, in any letter
// case. For example, "German" and "deutsch" both give 135, and "russian" and "РУССКИЙ" both give
// 140.
TEST(CliLanguage, NamedByEnglishOrNativeNameInAnyCase) {
  const struct {
    const char* name;
    int resource;
    bool rightToLeft;
  } cases[] = {
      {"German", 135, false},   {"deutsch", 135, false},    {"РУССКИЙ", 140, false}, {"russian", 140, false},
      {"brazilian", 142, false}, {"PORTUGUÊS", 160, false}, {"עברית", 153, true},     {"arabic", 138, true},
      {"Chinese Traditional", 145, false}, {"简体中文", 141, false}, {"ไทย", 164, false},
      {"ελληνικά", 152, false}, {"english", 139, false},
  };
  // LC_ALL stays set for the rest of the process, which is why the locale test below sets it again
  // for every case.
  setenv("LC_ALL", "he_IL.UTF-8", 1);  // the locale's language gives way to the named one
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string error;
    ASSERT_TRUE(chooseLanguage(std::string(c.name), &error)) << error;
    expectTextsOf(c.resource);
    // Only the Hebrew and Arabic resources turn right-to-left on. Every other name must leave it
    // off, including a switch from Arabic back to a left-to-right language later in the loop.
    EXPECT_EQ(rightToLeft(), c.rightToLeft);
  }
}

// The refusal quotes the unknown name and lists the known ones in the form "English (native)".
TEST(CliLanguage, UnknownNameIsRefusedWithTheNamesThatExist) {
  std::string error;
  EXPECT_FALSE(chooseLanguage(std::string("Klingon"), &error));
  EXPECT_NE(error.find("unknown language \"Klingon\""), std::string::npos) << error;
  EXPECT_NE(error.find("Russian (русский)"), std::string::npos) << error;
}

// std::nullopt leaves the choice to LC_ALL. Japanese has no table of its own here, so it falls
// back to 139, the same resource that "english" and the plain "C" locale give.
TEST(CliLanguage, WithoutANameTheLocaleDecides) {
  const struct {
    const char* locale;
    int resource;
    bool rightToLeft;
  } cases[] = {
      {"ar_EG.UTF-8", 138, true}, {"zh_TW.UTF-8", 145, false}, {"pt_BR.UTF-8", 142, false},
      {"ja_JP.UTF-8", 139, false}, {"C", 139, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    setenv("LC_ALL", c.locale, 1);
    std::string error;
    ASSERT_TRUE(chooseLanguage(std::nullopt, &error)) << error;
    expectTextsOf(c.resource);
    EXPECT_EQ(rightToLeft(), c.rightToLeft);
  }
}

}  // namespace
