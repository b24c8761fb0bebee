#include "platform/serial_device_table.h"
#include "platform/linux/sysfs_serial_table.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform {
namespace {

std::string readFirstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  std::getline(file, line);
  return line;
}

// Order of the kinds of serial device when COM names are handed out.
enum Kind { kUart = 0, kUsbSerial = 1, kUsbModem = 2, kOther = 3 };

struct Candidate {
  Kind kind;
  std::string prefix;
  long number;
  std::string name;
};

bool splitName(const std::string& name, std::string* prefix, long* number) {
  std::size_t digits = name.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) --digits;
  *prefix = name.substr(0, digits);
  *number = digits < name.size() ? std::strtol(name.c_str() + digits, nullptr, 10) : -1;
  return true;
}

bool isDirectory(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Serial devices the system has: terminals in /sys/class/tty that stand for a
// device (they have a "device" link; virtual consoles, ptmx and the like have
// none). 8250-style UARTs are listed for every possible port, so a ttyS counts
// only when a UART was detected behind it (its "type" is not 0).
}  // namespace

std::vector<SerialTableEntry> DeriveSerialDeviceTable(const std::string& sysClassTty) {
  std::vector<Candidate> candidates;
  DIR* dir = opendir(sysClassTty.c_str());
  if (!dir) return {};
  while (dirent* item = readdir(dir)) {
    std::string name = item->d_name;
    if (name.empty() || name[0] == '.') continue;
    std::string base = sysClassTty + "/" + name;
    if (!isDirectory(base + "/device")) continue;
    Candidate candidate{kOther, "", -1, name};
    splitName(name, &candidate.prefix, &candidate.number);
    if (candidate.prefix == "ttyS") {
      std::string type = readFirstLine(base + "/type");
      if (type.empty() || std::strtol(type.c_str(), nullptr, 10) == 0) continue;
      candidate.kind = kUart;
    } else if (candidate.prefix == "ttyUSB") {
      candidate.kind = kUsbSerial;
    } else if (candidate.prefix == "ttyACM") {
      candidate.kind = kUsbModem;
    }
    candidates.push_back(std::move(candidate));
  }
  closedir(dir);

  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.prefix != b.prefix) return a.prefix < b.prefix;
    return a.number < b.number;
  });
  // The device names take the form the port discovery accepts as a serial
  // device ("\Device\Serial0" for COM1, ...): a path such as /dev/ttyUSB0
  // would fail its plausibility rules and no port would ever be found.
  std::vector<SerialTableEntry> table;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    table.push_back({"\\Device\\Serial" + std::to_string(i), "COM" + std::to_string(i + 1),
                     "/dev/" + candidates[i].name});
  }
  return table;
}

std::vector<SerialTableEntry> ReadSerialDeviceTable() {
  const char* file = std::getenv("UPDATETOOL_SERIALCOMM");
  if (file && *file) return ReadSerialTableFile(file);
  return DeriveSerialDeviceTable("/sys/class/tty");
}

}  // namespace platform
