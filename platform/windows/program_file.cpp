#include "platform/program_file.h"

#include <vector>

#include "platform/windows/wide_text.h"

namespace platform {

std::string OwnProgramFile() {
  // The path may be longer than MAX_PATH: the buffer grows until it holds it.
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return Utf8(path.data(), length);
    if (path.size() >= 32768) return {};
    path.resize(path.size() * 2);
  }
}

}  // namespace platform
