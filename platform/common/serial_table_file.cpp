// The table file that UPDATETOOL_SERIALCOMM names: the same on every system.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/serial_device_table.h"

namespace platform {

std::vector<SerialTableEntry> ReadSerialTableFile(const std::string& path) {
  std::vector<SerialTableEntry> table;
  // The name is UTF-8 on every system (a narrow name would be read in the
  // ANSI code page on Windows).
  std::ifstream file(std::filesystem::path(std::u8string(path.begin(), path.end())));
  std::string line;
  while (std::getline(file, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream fields(line);
    SerialTableEntry entry;
    if (!(fields >> entry.deviceName) || entry.deviceName[0] == '#') continue;
    if (!(fields >> entry.portName)) continue;
    // The path is the rest of the line, so that it may contain blanks.
    std::getline(fields >> std::ws, entry.devicePath);
    while (!entry.devicePath.empty() && std::isspace(static_cast<unsigned char>(entry.devicePath.back()))) {
      entry.devicePath.pop_back();
    }
    if (entry.devicePath.empty()) continue;
    table.push_back(std::move(entry));
  }
  return table;
}

}  // namespace platform
