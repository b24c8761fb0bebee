#include "host/port_discovery.h"

#include <cstddef>
#include <cstring>
#include <string>

#include "doralex/types.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "platform/serial_device_table.h"

namespace {

// The system's table is read through buffers of 20 and 15 characters (the
// terminating zero included), so longer names arrive cut to these lengths.
constexpr std::size_t kDeviceNameChars = 19;
constexpr std::size_t kPortNameChars = 14;
constexpr int kMaxTableIndices = 50;

// Decimal digits of a value 0..99999 (the number of characters it takes
// when it is written without leading zeros).
std::size_t digitCount(long value) {
  std::size_t digits = 1;
  while (value >= 10) {
    value /= 10;
    ++digits;
  }
  return digits;
}

// `text` is a decimal number in [low, 99999] without leading zero: all
// digits, and exactly as many of them as the value needs.
bool isPlainNumber(const char* text, long low) {
  const std::size_t length = std::strlen(text);
  if (length == 0 || length > 5) return false;
  long value = 0;
  for (std::size_t i = 0; i < length; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return value >= low && value <= 99999 && digitCount(value) == length;
}

// One form of serial device name: one of its spellings, the longest name
// allowed and the smallest number after the prefix.
struct NameForm {
  const char* spellings[3];
  std::size_t maxLength;
  long lowest;
};

constexpr NameForm kNameForms[] = {
    {{"COM", "Com", "com"}, 8, 1},
    {{"SERIAL", "Serial", "serial"}, 11, 0},
    {{"\\DEVICE\\SERIAL", "\\Device\\Serial", "\\device\\serial"}, 19, 0},
};

// The forms are tried in order; a form whose prefix occurs in the name moves
// the name to that occurrence, and the later forms see the shortened name.
bool isPlausibleDeviceName(const char* name) {
  for (const NameForm& form : kNameForms) {
    const char* found = nullptr;
    for (const char* spelling : form.spellings) {
      found = std::strstr(name, spelling);
      if (found != nullptr) break;
    }
    if (found == nullptr) continue;
    name = found;
    const std::size_t prefix = std::strlen(form.spellings[0]);
    const std::size_t length = std::strlen(name);
    if (length <= form.maxLength && length > prefix && isPlainNumber(name + prefix, form.lowest)) {
      return true;
    }
  }
  return false;
}

}  // namespace

namespace {

// The discovery's rules for one table entry; marks the port present. The
// start-up traces each port it identifies.
bool identifyPort(const char* deviceName, const char* portName, bool trace) {
  if (deviceName == nullptr || portName == nullptr) return false;
  if (std::strstr(portName, "COM") == nullptr || !isPlausibleDeviceName(deviceName)) return false;
  for (int port = 0; port < dlx::kPortCount; ++port) {
    const std::string name = "COM" + std::to_string(port + 1);
    if (name != portName) continue;
    bool wasPresent = false;
    if (!portPresent[port].compare_exchange_strong(wasPresent, true)) return false;
    if (trace && traceEnabled()) traceAppend("COM%d identified\r\n", port + 1);
    return true;
  }
  return false;
}

// Runs every entry of the run's ports through the rules, in table order.
int applyDiscoveryRules(bool trace) {
  for (auto& present : portPresent) present.store(false);
  const std::vector<platform::SerialTableEntry> table = platform::RunPorts();
  int found = 0;
  for (std::size_t index = 0; index < table.size() && found < dlx::kPortCount &&
                              index < static_cast<std::size_t>(kMaxTableIndices);
       ++index) {
    const std::string deviceName = table[index].deviceName.substr(0, kDeviceNameChars);
    const std::string portName = table[index].portName.substr(0, kPortNameChars);
    if (trace && traceEnabled()) {
      traceAppend("%d.RegName: %s  Value:%s\r\n", static_cast<int>(index) + 1, deviceName.c_str(),
                  portName.c_str());
    }
    if (identifyPort(deviceName.c_str(), portName.c_str(), trace)) ++found;
  }
  return found;
}

}  // namespace

bool IdentifyComPort(const char* deviceName, const char* portName) { return identifyPort(deviceName, portName, true); }

int enumerateComPorts() {
  platform::StartRunPorts();
  return applyDiscoveryRules(true);
}

void refreshComPorts() {
  for (const platform::PortTableChange& change : platform::RefreshRunPorts()) {
    if (traceEnabled()) {
      traceAppend("Serial device table: %s %s (%s).\r\n", change.portName.c_str(), change.came ? "came" : "went",
                  change.devicePath.c_str());
    }
  }
  portCount.store(applyDiscoveryRules(false), std::memory_order_relaxed);
}
