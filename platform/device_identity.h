// Which device stands behind a serial device path: the device node it
// resolves to, its device number and, where sysfs knows them, the USB device's
// place and serial number. Two identities that differ are two devices, even
// at the same path: an adapter pulled and another plugged in may get the
// same name (and even the same device number) as the one before.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

struct DeviceIdentity {
  bool known = false;         // false: nothing existed at the path when it was looked at
  std::string node;           // the resolved device node: "/dev/ttyUSB0", "\\Device\\VCP0"
  uint64_t number = 0;        // its device number (Linux); 0 where the system has none
  std::string physicalDevice; // the physical (USB) device: its sysfs path, or its device instance; empty for ptys
  std::string usbSerial;      // the USB device's serial number, when it has one

  bool operator==(const DeviceIdentity&) const = default;
};

// The identity of what `path` names now (known = false when nothing is there).
DeviceIdentity IdentifyDevicePath(const std::string& path);

// "/dev/pts/7 (136:7)", "/dev/ttyUSB0 (188:0, USB 1-2 serial A1B2)",
// "\\Device\\VCP0 (USB\\VID_0403&PID_6001\\A1B2)", for messages and traces.
std::string DescribeIdentity(const DeviceIdentity& identity);

}  // namespace platform
