#include "host/error_text.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "doralex/doralex.h"
#include "doralex/error_codes.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "texts/text_lines.h"

namespace {

constexpr size_t kLibraryErrorTextLimit = dlx::kErrorTextSize - 1;

bool isConversionLetter(char c) {
  return std::strchr("diouxXcsfeEgGpnFaA", c) != nullptr && c != '\0';
}

// Splits a collected conversion ("%-08lX") into its flags, width and
// precision ("-08") and its letter ('X'); length modifiers are dropped.
struct Conversion {
  std::string shape;
  char letter = 0;
};

Conversion parseConversion(std::string_view spec) {
  Conversion conversion;
  conversion.letter = spec.back();
  for (char c : spec.substr(1, spec.size() - 2)) {
    // Only flags, digits and the precision point; a '*' would read a value of
    // its own and length modifiers are ours to choose.
    if (std::strchr("-+ #0123456789.", c) != nullptr) conversion.shape += c;
  }
  return conversion;
}

// The conversion is built here from a checked shape and a letter chosen to
// match the value's type, so it cannot read a wrong type or write anywhere.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
template <typename... Value>
std::string format(const std::string& spec, Value... value) {
  char buffer[256];
  const int written = std::snprintf(buffer, sizeof buffer, spec.c_str(), value...);
  if (written < 0) return {};
  if (static_cast<size_t>(written) < sizeof buffer) return std::string(buffer, written);
  std::string text(static_cast<size_t>(written) + 1, '\0');
  std::snprintf(text.data(), text.size(), spec.c_str(), value...);
  text.resize(static_cast<size_t>(written));
  return text;
}
#pragma GCC diagnostic pop

std::string formatText(const Conversion& c, const char* text) {
  return format("%" + c.shape + "s", text);
}

// Integers are the library's 32-bit values: signed conversions show them
// signed, unsigned ones as the 32-bit pattern, floating ones as the number.
std::string formatInteger(const Conversion& c, int32_t value) {
  switch (c.letter) {
    case 'd': case 'i':
      return format("%" + c.shape + "lld", static_cast<long long>(value));
    case 'o': case 'u': case 'x': case 'X':
      return format("%" + c.shape + "ll" + c.letter,
                    static_cast<unsigned long long>(static_cast<uint32_t>(value)));
    case 'c':
      return format("%" + c.shape + "c", static_cast<int>(static_cast<unsigned char>(value)));
    case 'f': case 'F': case 'e': case 'E': case 'g': case 'G': case 'a': case 'A':
      return format("%" + c.shape + c.letter, static_cast<double>(value));
    case 'p':
      return format("%#" + c.shape + "llx",
                    static_cast<unsigned long long>(static_cast<uint32_t>(value)));
    case 's':
      return format("%" + c.shape + "lld", static_cast<long long>(value));
    default:  // 'n' writes nothing
      return {};
  }
}

}  // namespace

std::string composeLibraryMessage(const char* message, const dlx::LibraryErrorEntry& entry) {
  std::string out;
  if (message == nullptr) return out;
  const std::string_view descriptor(entry.descriptor, strnlen(entry.descriptor, sizeof entry.descriptor));
  size_t nextLetter = 0;
  int nextInt = 0;
  int nextText = 0;
  const std::string_view text(message);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && text[end] != '%' && !isConversionLetter(text[end])) ++end;
    if (end >= text.size()) {  // an unfinished conversion at the end stays as it is
      out.append(text.substr(i));
      break;
    }
    const std::string_view spec = text.substr(i, end - i + 1);
    i = end + 1;
    if (spec.back() == '%') {
      out += '%';
      continue;
    }
    const Conversion conversion = parseConversion(spec);
    if (conversion.letter == 'n') continue;
    if (nextLetter >= descriptor.size()) {
      out.append(spec);
      continue;
    }
    const char kind = descriptor[nextLetter++];
    if (kind == 's' || kind == 'S') {
      if (nextText >= dlx::kErrorTextSlots) {
        out.append(spec);
        continue;
      }
      const char* value = entry.textParams[nextText++];
      const std::string bounded(value, strnlen(value, dlx::kErrorTextSize));
      out += formatText(conversion, bounded.c_str());
    } else {
      if (nextInt >= dlx::kErrorIntSlots) {
        out.append(spec);
        continue;
      }
      out += formatInteger(conversion, entry.intParams[nextInt++]);
    }
  }
  if (out.size() > kLibraryErrorTextLimit) out.resize(kLibraryErrorTextLimit);
  return out;
}

std::string alternateErrorText(uint32_t alternateCode) {
  constexpr uint32_t kFirstSummary = dlx::CodeOf(dlx::ErrorCode::SummaryCannotConnectPort);
  constexpr uint32_t kLastSummary = dlx::CodeOf(dlx::ErrorCode::SummaryReadNoMemory);
  if (alternateCode >= kFirstSummary && alternateCode <= kLastSummary) {
    return textLine(47 + static_cast<int>(alternateCode - kFirstSummary));
  }
  if (alternateCode == dlx::CodeOf(dlx::ErrorCode::ListOverflow)) return textLine(55);
  char text[64];
  std::snprintf(text, sizeof text, "Unknown Alternate Error Number %d occured", static_cast<int>(alternateCode));
  return text;
}

void composeErrorText(uint16_t channel) {
  const dlx::LibraryErrorEntry& entry = dlx::GetLatestLibraryError(channel);
  const uint32_t code = entry.code & 0xFFFF;
  const dlx::ErrorTextRow* row = dlx::FindErrorText(code);
  if (row == nullptr) {
    char unknown[64];
    std::snprintf(unknown, sizeof unknown, "Unknown Error Number %d occured", static_cast<int>(code));
    setLibraryErrorText(unknown);
    setErrorLine1(unknown);
    return;
  }
  const std::string composed = composeLibraryMessage(row->message, entry);
  setLibraryErrorText(composed);
  if (traceEnabled()) traceAppend("Lib Error %x: %s\r\n", code, composed.c_str());
  // The overflow entry's row names no alternate code, yet the owner is meant
  // to read the overflow text of the language, as for every summary code.
  const uint32_t overflow = dlx::CodeOf(dlx::ErrorCode::ListOverflow);
  const uint32_t alternate = (code == overflow && row->alternateCode == 0) ? overflow : row->alternateCode;
  if (alternate != 0) {
    setErrorLine1(alternateErrorText(alternate));
  } else {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%x ", code);
    setErrorLine1(hex + composed);
  }
}
