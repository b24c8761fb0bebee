// The compiled-in language tables read back as UTF-8 lines, to compare the
// loaded 8-bit texts and the rendered widths with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "texts/languages.h"

inline void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The UTF-16 units of a table after its byte-order mark.
inline std::u16string tableUnits(std::span<const uint8_t> bytes) {
  std::u16string units;
  for (size_t i = 2; i + 1 < bytes.size(); i += 2) units += static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
  return units;
}

// Every CR LF-ended line of the table as UTF-8 (what follows the last CR LF is no line).
inline std::vector<std::string> tableLinesUtf8(std::span<const uint8_t> bytes) {
  const std::u16string units = tableUnits(bytes);
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (c == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
      lines.push_back(line);
      line.clear();
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size()) {
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    }
    appendUtf8(line, c);
  }
  return lines;
}

inline std::vector<std::string> tableLinesUtf8(const LanguageRecord& language) {
  const auto bytes = languageTableBytes(language);
  return bytes ? tableLinesUtf8(*bytes) : std::vector<std::string>{};
}

inline std::vector<std::string> tableLinesUtf8(int resource) {
  const LanguageRecord* language = languageByResource(resource);
  return language != nullptr ? tableLinesUtf8(*language) : std::vector<std::string>{};
}
