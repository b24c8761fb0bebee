// What a device instance identifier of the USB bus tells:
//   USB\VID_0403&PID_6001\A1B2C3D4         a device with the serial number A1B2C3D4
//   USB\VID_067B&PID_2303\5&2C1F3B7&0&2    a device without one (Windows made the last part up)
//   USB\VID_1234&PID_5678&MI_01\6&1A2B&0&0001   one interface of a composite device
#pragma once

#include <string>

namespace platform {

struct UsbInstanceId {
  bool usb = false;        // an identifier of the USB bus with vendor and product
  bool interface = false;  // one interface (MI_nn) of a device, not the device
  std::string vendor;      // "0403", lower case as the USB descriptors are written elsewhere
  std::string product;     // "6001"
  std::string serial;      // empty when the device has none
};

UsbInstanceId ReadUsbInstanceId(const std::string& instanceId);

}  // namespace platform
