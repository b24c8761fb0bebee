// Which device stands behind a COM name: the device object the name leads to
// and, where Plug and Play knows it, the USB device (its instance identifier
// carries vendor, product and serial number). An adapter pulled out and
// another plugged in under the same name differ in one of them.
#include "platform/device_identity.h"

#include "platform/serial_device_details.h"
#include "platform/windows/port_names.h"
#include "platform/windows/wide_text.h"

namespace platform {

DeviceIdentity IdentifyDevicePath(const std::string& path) {
  DeviceIdentity identity;
  const std::string dos = DosDeviceName(path);
  if (dos.empty()) {
    // A file path of a table file: the file itself.
    if (::GetFileAttributesW(Wide(path).c_str()) == INVALID_FILE_ATTRIBUTES) return identity;
    identity.known = true;
    identity.node = path;
    return identity;
  }
  identity.node = DeviceObjectOf(dos);
  if (identity.node.empty()) return identity;
  identity.known = true;
  const SerialDeviceDetails details = DescribeSerialDevice(path);
  identity.physicalDevice = details.physicalDevice;
  identity.usbSerial = details.usbSerial;
  return identity;
}

std::string DescribeIdentity(const DeviceIdentity& identity) {
  if (!identity.known) return "no device";
  if (identity.physicalDevice.empty()) return identity.node;
  return identity.node + " (" + identity.physicalDevice + ")";
}

}  // namespace platform
