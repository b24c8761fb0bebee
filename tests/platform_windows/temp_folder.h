// Test support: a folder of the test's own under the user's temporary
// folder, removed with everything in it at the end.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>

#include "helper_process.h"
#include "platform/windows/wide_text.h"

namespace testsupport {

class TempFolder {
 public:
  TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::filesystem::path(temp) / platform::Wide(UniqueName("folder"));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // `name` in the folder, as UTF-8.
  std::string file(const std::string& name) const { return platform::Utf8((path_ / platform::Wide(name)).wstring()); }
  std::string path() const { return platform::Utf8(path_.wstring()); }

 private:
  std::filesystem::path path_;
};

// The whole content of a file, "" when it cannot be read.
inline std::string ReadWhole(const std::string& path) {
  const HANDLE file = ::CreateFileW(platform::Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string content;
  char buffer[4096];
  DWORD got = 0;
  while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) content.append(buffer, got);
  ::CloseHandle(file);
  return content;
}

inline bool WriteWhole(const std::string& path, const std::string& content) {
  const HANDLE file = ::CreateFileW(platform::Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = ::WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
                  written == content.size();
  ::CloseHandle(file);
  return ok;
}

}  // namespace testsupport
