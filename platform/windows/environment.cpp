/*
 * Reads one environment variable through the wide-character system call and returns it as UTF-8,
 * retrying with a larger buffer when the value does not fit.
 */
#include "platform/windows/environment.h"

#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

std::string EnvironmentVariable(const char* name) {
  const std::wstring wideName = Wide(name);
  std::vector<wchar_t> value(256);
  for (;;) {
    const DWORD length = ::GetEnvironmentVariableW(wideName.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (length == 0) return {};
    // A result below the buffer size is the copied length; otherwise it is the size needed. For
    // example, a 300-character value first returns 301, then 300 into 301 slots.
    if (length < value.size()) return Utf8(value.data(), length);
    value.resize(length);  // the size it needs, the terminating zero included
  }
}

}  // namespace platform
