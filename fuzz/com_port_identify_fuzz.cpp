// The plausibility rules for serial device table entries: the input is the
// device name and the port name, split at the first zero byte.
#include <cstdint>
#include <string>

#include "host/port_discovery.h"
#include "host/shared_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t split = input.find('\0');
  const std::string device = input.substr(0, split);
  const std::string port = split == std::string::npos ? std::string() : input.substr(split + 1);
  // Each input meets an empty table: a port identified by an earlier input
  // would make this one stop at the "already present" check.
  for (auto& present : portPresent) present.store(false);
  IdentifyComPort(device.c_str(), port.c_str());
  return 0;
}
