// Language tables made in a test: UTF-16LE bytes from UTF-16 text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

constexpr std::u16string_view kBom = u"\uFEFF";

// The UTF-16LE bytes of `text` as it stands (put kBom in front for a table).
inline std::vector<uint8_t> utf16le(std::u16string_view text) {
  std::vector<uint8_t> bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
    bytes.push_back(static_cast<uint8_t>(unit >> 8));
  }
  return bytes;
}

// A well-formed table: byte-order mark, then `count` lines "<prefix><n>"
// each ended with CR LF.
inline std::vector<uint8_t> numberedTable(std::u16string_view prefix, int count = 79) {
  std::u16string text(kBom);
  for (int n = 1; n <= count; ++n) {
    text += prefix;
    for (char c : std::to_string(n)) text += static_cast<char16_t>(c);
    text += u"\r\n";
  }
  return utf16le(text);
}

inline std::string numberedLine(std::string_view prefix, int n) { return std::string(prefix) + std::to_string(n); }
