/*
 * Copies text for display: printable ASCII and valid UTF-8 sequences above U+009F pass through
 * unchanged, while control characters, DEL, C1 controls and each byte that starts no valid
 * sequence become '?'. sequenceLength decodes and checks one multi-byte sequence for
 * PrintableText.
 */
#include "platform/printable_text.h"

#include <cstddef>

namespace platform {
namespace {

// The length of the valid UTF-8 sequence at `i` (2 to 4), 0 when there is none.
std::size_t sequenceLength(const std::string& text, std::size_t i, unsigned* codePoint) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned lead = byte(i);
  std::size_t length = 0;
  unsigned value = 0;
  // Leads C0 and C1 could only begin overlong two-byte forms, and F5 upwards would pass U+10FFFF,
  // so both are rejected here.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return 0;
  }
  // A sequence cut short by the end of the text is invalid, which also keeps byte() from reading
  // past it.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    value = (value << 6) | (byte(i + k) & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are not valid.
  const unsigned smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < smallest[length] || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  *codePoint = value;
  return length;
}

}  // namespace

std::string PrintableText(const std::string& text) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      shown += c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
      ++i;
      continue;
    }
    unsigned codePoint = 0;
    const std::size_t length = sequenceLength(text, i, &codePoint);
    if (length == 0 || codePoint <= 0x9F) {
      shown += '?';
      i += length == 0 ? 1 : length;
      continue;
    }
    shown.append(text, i, length);
    i += length;
  }
  return shown;
}

}  // namespace platform
