// Outside text shown to the user: control characters (and bytes that are no
// valid UTF-8) become '?', everything printable stays as it is.
#include <gtest/gtest.h>

#include "platform/printable_text.h"

namespace platform {
namespace {

TEST(PrintableText, ReplacesWhatCouldDriveATerminal) {
  const struct {
    const char* name;
    std::string in;
    std::string shown;
  } cases[] = {
      {"plain", "/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"UTF-8 letters stay", "Ger\xC3\xA4t \xE2\x82\xAC \xF0\x9F\x93\xB1", "Ger\xC3\xA4t \xE2\x82\xAC \xF0\x9F\x93\xB1"},
      {"ESC sequence", "\x1B[2J\x1B]0;title\x07x", "?[2J?]0;title?x"},
      {"newline, tab, CR, DEL", "a\nb\tc\rd\x7F", "a?b?c?d?"},
      {"NUL inside", std::string("a\0b", 3), "a?b"},
      {"C1 CSI as UTF-8", "\xC2\x9B" "31m", "?31m"},
      {"C1 CSI as a raw byte", "\x9B" "31m", "?31m"},
      {"cut sequence at the end", "ok\xE2\x82", "ok??"},
      {"overlong slash", "\xC0\xAF", "??"},
      {"surrogate", "\xED\xA0\x80", "???"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintableText(c.in), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace platform
