/*
 * Converts between UTF-8 and UTF-16 in two passes: the first call measures the result, the second
 * fills a string of exactly that size. Empty input, input too long for the API and failed
 * conversions all give an empty string.
 */
#include "platform/windows/wide_text.h"

#include <climits>

namespace platform {

std::wstring Wide(const std::string& utf8) {
  // The API takes int lengths, so longer input is refused rather than cut.
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

// An explicit length means no terminating zero is counted or written.
std::string Utf8(const wchar_t* wide, std::size_t length) {
  if (wide == nullptr || length == 0 || length > INT_MAX) return {};
  const int size = static_cast<int>(length);
  const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide, size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, wide, size, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

std::string Utf8(const std::wstring& wide) { return Utf8(wide.data(), wide.size()); }

}  // namespace platform
