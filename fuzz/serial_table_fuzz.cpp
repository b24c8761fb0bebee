// The COM port table file (UPDATETOOL_SERIALCOMM): read as a whole, every
// entry then shown the way --list-ports shows it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_file.h"
#include "platform/printable_text.h"
#include "platform/serial_device_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& table = fuzzfile::Path("serialcomm");
  if (!fuzzfile::Write(table, data, size)) return 0;
  setenv("UPDATETOOL_SERIALCOMM", table.c_str(), 1);
  for (const platform::SerialTableEntry& entry : platform::ReadSerialDeviceTable()) {
    platform::PrintableText(entry.deviceName + entry.portName + entry.devicePath);
  }
  return 0;
}
