/*
 * Decodes UTF-8 one character at a time and compares names after folding ASCII, Latin-1, Latin
 * Extended-A, basic Greek and Cyrillic capitals to lower case. nextCharacter feeds everything
 * else: firstCharacters counts with it, and the comparisons fold each decoded pair.
 */
#include "texts/utf8_text.h"

#include <cstdint>

namespace {

bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

char32_t foldCase(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  // 0xD7 is the multiplication sign, which has no lower-case partner.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;  // Latin-1
  if (c >= 0x100 && c <= 0x17F) {                             // Latin Extended-A: upper/lower pairs
    // In these ranges the capital is odd and its small letter the next value, e.g. 0x139 folds to
    // 0x13A; elsewhere the capital is even, e.g. 0x100 to 0x101.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    // Y with diaeresis has its small letter in Latin-1.
    if (c == 0x178) return 0xFF;
    if (oddPairs) return (c % 2 == 1) ? c + 1 : c;
    return (c % 2 == 0) ? c + 1 : c;
  }
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;  // Greek
  if (c == 0x386) return 0x3AC;
  // Accented Greek capitals sit apart from their small letters, e.g. 0x388 folds to 0x3AD.
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // Cyrillic
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  return c;
}

// Compares the folded characters of `text` with those of `pattern`; true when
// `pattern` is used up (and, for a whole match, `text` too).
bool matchFolded(std::string_view text, std::string_view pattern, bool whole) {
  size_t t = 0;
  size_t p = 0;
  while (p < pattern.size()) {
    if (t >= text.size()) return false;
    if (foldCase(nextCharacter(text, t)) != foldCase(nextCharacter(pattern, p))) return false;
  }
  return !whole || t == text.size();
}

}  // namespace

char32_t nextCharacter(std::string_view text, size_t& pos) {
  // The lead byte is read unchecked, so pos must be below text.size(); every caller here checks
  // that first.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  int trail = 0;
  char32_t c = lead;
  if (lead >= 0xF0 && lead < 0xF8) {
    trail = 3;
    c = lead & 0x07;
  } else if (lead >= 0xE0) {
    trail = 2;
    c = lead & 0x0F;
  } else if (lead >= 0xC0) {
    trail = 1;
    c = lead & 0x1F;
  } else {
    return lead;
  }
  const size_t start = pos;
  for (int i = 0; i < trail; ++i) {
    if (pos >= text.size() || !isContinuation(static_cast<unsigned char>(text[pos]))) {
      // Rewinding to just after the lead makes the next call start at the following byte.
      pos = start;
      return 0xDC00 | lead;  // a stray byte: distinct from every real letter
    }
    // E.g. C3 A9: 0x03 shifted left by 6, ORed with 0x29, gives 0xE9.
    c = (c << 6) | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  }
  return c;
}

std::string firstCharacters(std::string_view text, size_t characters) {
  size_t pos = 0;
  // Stopping at the end of text returns a shorter text whole.
  for (size_t n = 0; n < characters && pos < text.size(); ++n) nextCharacter(text, pos);
  return std::string(text.substr(0, pos));
}

std::string withAsciiCapital(std::string_view text) {
  std::string result(text);
  // Only a plain ASCII first byte changes; a multibyte first letter stays as it is.
  if (!result.empty() && result[0] >= 'a' && result[0] <= 'z') result[0] = static_cast<char>(result[0] - 0x20);
  return result;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return matchFolded(a, b, true); }

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return matchFolded(text, prefix, false);
}

int compareIgnoringCase(std::string_view a, std::string_view b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t x = foldCase(nextCharacter(a, i));
    const char32_t y = foldCase(nextCharacter(b, j));
    if (x != y) return x < y ? -1 : 1;
  }
  // When one string is a folded prefix of the other, the longer one sorts after it.
  if (i < a.size()) return 1;
  return j < b.size() ? -1 : 0;
}
