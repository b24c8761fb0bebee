/*
 * Builds the --list-ports view. It clears portPresent, then takes each serial table entry and
 * copies its names and path, runs the shortened names through IdentifyComPort (which sets
 * portPresent for each port it accepts), and adds whether the device exists and its USB details.
 * portCount is not written here.
 */
#include "host/port_listing.h"

#include "host/port_discovery.h"
#include "host/shared_state.h"
#include "platform/serial_device.h"
#include "platform/serial_device_details.h"
#include "platform/serial_device_table.h"

namespace {

// The lengths the enumeration cuts the names to.
constexpr std::size_t kDeviceNameChars = 19;
constexpr std::size_t kPortNameChars = 14;

}  // namespace

std::vector<ListedPort> listSerialPorts() {
  // Cleared first so that IdentifyComPort counts no port as already present. Otherwise ports left
  // over from an earlier enumeration would be refused as repeats.
  for (auto& present : portPresent) present.store(false, std::memory_order_relaxed);
  std::vector<ListedPort> listed;
  for (const platform::SerialTableEntry& entry : platform::ReadSerialDeviceTable()) {
    ListedPort port;
    port.deviceName = entry.deviceName;
    port.portName = entry.portName;
    port.devicePath = entry.devicePath;
    port.offered = IdentifyComPort(entry.deviceName.substr(0, kDeviceNameChars).c_str(),
                                   entry.portName.substr(0, kPortNameChars).c_str());
    port.deviceExists = platform::SerialDevicePresent(entry.devicePath);
    const platform::SerialDeviceDetails details = platform::DescribeSerialDevice(entry.devicePath);
    port.usbVendor = details.usbVendor;
    port.usbProduct = details.usbProduct;
    port.usbSerial = details.usbSerial;
    port.usbName = details.usbName;
    listed.push_back(std::move(port));
  }
  return listed;
}
