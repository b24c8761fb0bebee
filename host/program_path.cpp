/*
 * Finds the program's own file, either from the platform or by cleaning up a command line.
 */
#include "host/program_path.h"

#include <cctype>

#include "platform/program_file.h"

std::string ownProgramFile() { return platform::OwnProgramFile(); }

namespace {

// Every mixture of upper and lower case counts as the extension.
bool containsExeExtension(std::string_view text) {
  constexpr std::string_view kExtension = ".exe";
  // Tries every start position that still leaves room for four characters. Each character is cast
  // to unsigned char before tolower, because negative values are undefined for it.
  for (size_t at = 0; at + kExtension.size() <= text.size(); ++at) {
    bool match = true;
    for (size_t i = 0; match && i < kExtension.size(); ++i)
      match = std::tolower(static_cast<unsigned char>(text[at + i])) == kExtension[i];
    if (match) return true;
  }
  return false;
}

}  // namespace

std::string programPathFromCommandLine(std::string_view commandLine) {
  std::string path(commandLine);
  if (!path.empty() && path.front() == '"') {
    // When the only quote is the leading one, rfind returns 0 and the whole text goes. The
    // following erase(0, 1) on an empty string is still allowed.
    path.erase(path.rfind('"'));
    path.erase(0, 1);
  }
  if (!containsExeExtension(path)) path += ".exe";
  return path;
}
