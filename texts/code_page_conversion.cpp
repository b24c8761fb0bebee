#include "texts/code_page_conversion.h"

#include <cstring>

#include "platform/code_pages.h"
#include "texts/text_lines.h"

namespace {

using Converter = platform::CodePageConverter;
using Direction = platform::CodePageConverter::Direction;

bool isHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

uint16_t unitAt(std::span<const uint8_t> bytes, size_t index) {
  return static_cast<uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// Enough for any one character in any code page the system knows.
constexpr size_t kLongestCharacter = 16;

}  // namespace

ConversionResult utf16ToCodePage(std::span<const uint8_t> utf16le, int codePage, std::span<char> output) {
  ConversionResult result;
  const size_t units = utf16le.size() / 2;
  Converter converter(codePage, Direction::kUtf16ToCodePage);
  if (units == 0 || !converter.valid()) {
    result.error = ConversionError::InvalidParameter;
    return result;
  }

  size_t written = 0;
  for (size_t i = 0; i < units;) {
    // A character is one unit, or a high and a low surrogate together; a
    // surrogate without its partner is a character of its own that no code
    // page carries.
    const uint16_t unit = unitAt(utf16le, i);
    const bool pair = isHighSurrogate(unit) && i + 1 < units && isLowSurrogate(unitAt(utf16le, i + 1));
    const size_t characterUnits = pair ? 2 : 1;

    char converted[kLongestCharacter];
    size_t length = 0;
    if (pair || !(isHighSurrogate(unit) || isLowSurrogate(unit))) {
      length = converter.convertOne(reinterpret_cast<const char*>(&utf16le[2 * i]), 2 * characterUnits,
                                    converted, sizeof converted);
    }
    if (length == 0) {
      converted[0] = kCodePageDefaultCharacter;
      length = 1;
    }
    if (length > output.size() - written) {
      result.length = 0;
      result.firstCharacterLength = 0;
      result.error = ConversionError::InsufficientBuffer;
      return result;
    }
    std::memcpy(output.data() + written, converted, length);
    if (i == 0) result.firstCharacterLength = length;
    written += length;
    i += characterUnits;
  }
  result.length = written;
  return result;
}

std::string codePageToUtf8(const std::string& text, int codePage) {
  std::string utf8;
  utf8.reserve(text.size());
  Converter converter(codePage, Direction::kCodePageToUtf8);
  if (!converter.valid()) {
    // Without the code page only the ASCII part can be trusted.
    for (char c : text) utf8 += static_cast<unsigned char>(c) < 0x80 ? c : kCodePageDefaultCharacter;
    return utf8;
  }

  // Whole characters: one byte, or a lead byte and its trail byte when the
  // pair converts (double-byte code pages). Bytes that form no character of
  // the code page become the default character.
  char converted[kLongestCharacter];
  for (size_t i = 0; i < text.size();) {
    size_t length = converter.convertOne(&text[i], 1, converted, sizeof converted);
    size_t consumed = 1;
    if (length == 0 && i + 1 < text.size()) {
      length = converter.convertOne(&text[i], 2, converted, sizeof converted);
      consumed = 2;
    }
    if (length == 0) {
      utf8 += kCodePageDefaultCharacter;
      i += 1;
    } else {
      utf8.append(converted, length);
      i += consumed;
    }
  }
  return utf8;
}

bool codePageInstalled(int codePage) { return Converter(codePage, Direction::kUtf16ToCodePage).valid(); }
