#include "platform/profile_file.h"

#include <algorithm>
#include <vector>

#include "platform/windows/environment.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// The longest value the system's profile reader hands out in one piece.
constexpr std::size_t kLongestValue = 32766;

// A name without a folder would be looked for in the Windows folder: names
// given by the caller are meant from the working folder, as everywhere else.
std::wstring fullPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD length = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  const DWORD written = ::GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (written == 0 || written >= length) return wide;
  full.resize(written);
  return full;
}

}  // namespace

std::string ReadProfileString(const std::string& path, const std::string& section, const std::string& key,
                              const std::string& defaultValue, std::size_t maxLength) {
  std::vector<wchar_t> value(std::min(maxLength, kLongestValue) + 1);
  const DWORD length =
      ::GetPrivateProfileStringW(Wide(section).c_str(), Wide(key).c_str(), Wide(defaultValue).c_str(), value.data(),
                                 static_cast<DWORD>(value.size()), fullPath(path).c_str());
  return Utf8(value.data(), std::min<std::size_t>(length, value.size() - 1));
}

std::string AddifastPath() {
  const std::string named = EnvironmentVariable("UPDATETOOL_ADDIFAST");
  if (!named.empty()) return named;
  wchar_t folder[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryW(folder, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return "addifast.ini";
  return Utf8(folder, length) + "\\addifast.ini";
}

}  // namespace platform
