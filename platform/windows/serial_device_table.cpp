// The serial device table from the registry's "HARDWARE\DEVICEMAP\SERIALCOMM":
// each value names a device ("\Device\Serial0") and holds its port name
// ("COM1"), which is opened as "\\.\COM1".
#include "platform/serial_device_table.h"

#include <vector>

#include "platform/windows/environment.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

std::vector<SerialTableEntry> readSerialCommKey() {
  std::vector<SerialTableEntry> table;
  HKEY key = nullptr;
  if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_QUERY_VALUE, &key) !=
      ERROR_SUCCESS) {
    return table;  // no serial device at all: the key is made with the first one
  }
  DWORD longestName = 0;
  DWORD longestData = 0;
  ::RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &longestName, &longestData,
                     nullptr, nullptr);
  std::vector<wchar_t> name(longestName + 1);
  std::vector<wchar_t> data(longestData / sizeof(wchar_t) + 1);
  for (DWORD index = 0;;) {
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD dataBytes = static_cast<DWORD>((data.size() - 1) * sizeof(wchar_t));  // room for a terminating zero
    DWORD type = 0;
    const LONG result = ::RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type,
                                        reinterpret_cast<BYTE*>(data.data()), &dataBytes);
    if (result == ERROR_MORE_DATA) {  // a longer value came meanwhile: the same index again
      name.resize(name.size() * 2);
      data.resize(data.size() * 2);
      continue;
    }
    if (result != ERROR_SUCCESS) break;
    ++index;
    if (type != REG_SZ) continue;
    // Registry strings need not end in a zero: the text ends at the first one or at the data's end.
    data[dataBytes / sizeof(wchar_t)] = L'\0';
    const std::string portName = Utf8(std::wstring(data.data()));
    if (portName.empty()) continue;
    table.push_back({Utf8(name.data(), nameLength), portName, "\\\\.\\" + portName});
  }
  ::RegCloseKey(key);
  return table;
}

}  // namespace

std::vector<SerialTableEntry> ReadSerialDeviceTable() {
  const std::string file = EnvironmentVariable("UPDATETOOL_SERIALCOMM");
  if (!file.empty()) return ReadSerialTableFile(file);
  return readSerialCommKey();
}

}  // namespace platform
