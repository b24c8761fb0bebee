#include "texts/code_page_conversion.h"

#include <iconv.h>

#include <cstring>

#include "texts/text_lines.h"

namespace {

// One conversion descriptor for the length of one conversion (descriptors
// are not shared between threads).
class Converter {
 public:
  Converter(const std::string& to, const std::string& from)
      : descriptor_(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (valid()) iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }

  // Converts exactly one character of `size` input bytes into `out` (at most
  // `outSize` bytes); the number of bytes written, or 0 when the target cannot
  // carry it or the input is no complete character.
  size_t convertOne(const char* in, size_t size, char* out, size_t outSize) {
    char* input = const_cast<char*>(in);  // iconv's signature; it never writes there
    size_t inputLeft = size;
    char* output = out;
    size_t outputLeft = outSize;
    const size_t result = iconv(descriptor_, &input, &inputLeft, &output, &outputLeft);
    // Some code pages (1255) hold a character back to combine it with the
    // next; flushing writes it out, so each character stands on its own.
    if (result == static_cast<size_t>(-1) || inputLeft != 0 ||
        iconv(descriptor_, nullptr, nullptr, &output, &outputLeft) == static_cast<size_t>(-1)) {
      iconv(descriptor_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
      return 0;
    }
    return outSize - outputLeft;
  }

 private:
  iconv_t descriptor_;
};

bool isHighSurrogate(uint16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(uint16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

uint16_t unitAt(std::span<const uint8_t> bytes, size_t index) {
  return static_cast<uint16_t>(bytes[2 * index] | (bytes[2 * index + 1] << 8));
}

// Enough for any one character in any code page iconv knows.
constexpr size_t kLongestCharacter = 16;

}  // namespace

std::string iconvCodePageName(int codePage) { return "CP" + std::to_string(codePage); }

ConversionResult utf16ToCodePage(std::span<const uint8_t> utf16le, int codePage, std::span<char> output) {
  ConversionResult result;
  const size_t units = utf16le.size() / 2;
  Converter converter(iconvCodePageName(codePage), "UTF-16LE");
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
  Converter converter("UTF-8", iconvCodePageName(codePage));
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

bool codePageInstalled(int codePage) { return Converter(iconvCodePageName(codePage), "UTF-16LE").valid(); }
