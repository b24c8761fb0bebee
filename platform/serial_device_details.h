// What the system knows about the device behind a serial device path: the
// physical device in sysfs and, for a USB adapter or a phone on a USB cable,
// its vendor, product and serial number.
#pragma once

#include <string>

namespace platform {

struct SerialDeviceDetails {
  std::string physicalDevice;  // sysfs path of the device (the USB device for USB serial); empty for ptys
  std::string usbVendor;       // "067b", when USB
  std::string usbProduct;      // "2303"
  std::string usbSerial;       // the device's serial number, when it has one
  std::string usbName;         // manufacturer and product text, when given
};

// `sysRoot` is normally "/sys"; tests pass a folder laid out the same way.
// Windows asks Plug and Play instead (and takes no notice of `sysRoot`).
SerialDeviceDetails DescribeSerialDevice(const std::string& devicePath, const std::string& sysRoot = "/sys");

}  // namespace platform
