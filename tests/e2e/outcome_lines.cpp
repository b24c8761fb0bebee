/*
 * Reads what the owner sees from the program's trace: English text lines converted from code page
 * 1252 to UTF-8, and the code and error line of the latest "Lib Error " entry.
 */
#include "outcome_lines.h"

#include <cstdint>
#include <cstdio>

#include "doralex/doralex.h"
#include "texts/text_lines.h"

namespace e2e {

std::string English(int line) { return codePageToUtf8(textLine(line), 1252); }

namespace {
const std::string kLibErrorMarker = "Lib Error ";
}  // namespace

unsigned LatestTracedErrorCode(const std::string& trace) {
  const size_t at = trace.rfind(kLibErrorMarker);
  if (at == std::string::npos) return 0;
  // Parses hex digits after the marker up to the first non-hex character, so "Lib Error 208: ..."
  // yields 0x208.
  return static_cast<unsigned>(std::stoul(trace.substr(at + kLibErrorMarker.size()), nullptr, 16));
}

std::string ErrorLineOfTracedError(const std::string& trace) {
  const size_t at = trace.rfind(kLibErrorMarker);
  if (at == std::string::npos) return {};
  const size_t colon = trace.find(": ", at);
  const size_t end = trace.find("\r\n", at);
  if (colon == std::string::npos || end == std::string::npos) return {};
  const uint32_t code = LatestTracedErrorCode(trace);
  const std::string last = trace.substr(colon + 2, end - colon - 2);
  const dlx::ErrorTextRow* row = dlx::FindErrorText(code);
  if (row == nullptr) return {};
  if (row->alternateCode >= 0xF00 && row->alternateCode <= 0xF07) {
    return English(47 + static_cast<int>(row->alternateCode - 0xF00));
  }
  char hex[16];
  // Otherwise the code in lowercase hex, a space, then the traced text after the colon.
  std::snprintf(hex, sizeof hex, "%x ", code);
  return hex + last;
}

}  // namespace e2e
