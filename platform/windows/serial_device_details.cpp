// What Plug and Play knows of the device behind a COM port: the port's
// device node (found by its "PortName") and, when it hangs off the USB bus,
// the USB device above it with vendor, product and serial number.
#include "platform/serial_device_details.h"

#include "platform/windows/wide_text.h"
// Plug and Play's headers after <windows.h>.
#include <cfgmgr32.h>
#include <setupapi.h>

#include <string>
#include <vector>

#include "platform/printable_text.h"
#include "platform/windows/port_names.h"
#include "platform/windows/usb_instance_id.h"

namespace platform {
namespace {

// The device setup classes that hold COM ports: ports, and modems (a phone
// on a USB cable may come as one).
constexpr GUID kPortsClass = {0x4d36e978, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
constexpr GUID kModemClass = {0x4d36e96d, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};

// How far up the device tree a USB device is looked for (port, interface,
// composite device, a hub or two).
constexpr int kLevelsUp = 6;

std::string instanceIdOf(DEVINST node) {
  wchar_t id[MAX_DEVICE_ID_LEN + 1] = {};
  if (::CM_Get_Device_IDW(node, id, MAX_DEVICE_ID_LEN, 0) != CR_SUCCESS) return {};
  return Utf8(std::wstring(id));
}

std::wstring portNameOf(HDEVINFO set, SP_DEVINFO_DATA* device) {
  const HKEY key = ::SetupDiOpenDevRegKey(set, device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_QUERY_VALUE);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  DWORD bytes = sizeof name - sizeof(wchar_t);
  DWORD type = 0;
  const LONG result = ::RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
  ::RegCloseKey(key);
  return result == ERROR_SUCCESS && type == REG_SZ ? std::wstring(name) : std::wstring();
}

std::string textProperty(HDEVINFO set, SP_DEVINFO_DATA* device, DWORD property) {
  wchar_t text[256] = {};
  DWORD type = 0;
  if (!::SetupDiGetDeviceRegistryPropertyW(set, device, property, &type, reinterpret_cast<BYTE*>(text),
                                           sizeof text - sizeof(wchar_t), nullptr) ||
      type != REG_SZ) {
    return {};
  }
  return Utf8(std::wstring(text));
}

// The port's own details, once its device node is found.
SerialDeviceDetails detailsOf(HDEVINFO set, SP_DEVINFO_DATA* device) {
  SerialDeviceDetails details;
  details.physicalDevice = instanceIdOf(device->DevInst);
  DEVINST node = device->DevInst;
  for (int level = 0; level < kLevelsUp; ++level) {
    const std::string id = instanceIdOf(node);
    const UsbInstanceId usb = ReadUsbInstanceId(id);
    if (usb.usb && !usb.interface) {
      details.physicalDevice = id;
      details.usbVendor = usb.vendor;
      details.usbProduct = usb.product;
      details.usbSerial = usb.serial;
      const std::string maker = textProperty(set, device, SPDRP_MFG);
      const std::string product = textProperty(set, device, SPDRP_DEVICEDESC);
      details.usbName = maker.empty() ? product : product.empty() ? maker : maker + " " + product;
      break;
    }
    DEVINST parent = 0;
    if (::CM_Get_Parent(&parent, node, 0) != CR_SUCCESS) break;
    node = parent;
  }
  // Strings from drivers and devices are shown to the user.
  details.physicalDevice = PrintableText(details.physicalDevice);
  details.usbSerial = PrintableText(details.usbSerial);
  details.usbName = PrintableText(details.usbName);
  return details;
}

}  // namespace

SerialDeviceDetails DescribeSerialDevice(const std::string& devicePath, const std::string&) {
  const std::wstring port = Wide(DosDeviceName(devicePath));
  if (port.empty()) return {};
  for (const GUID& deviceClass : {kPortsClass, kModemClass}) {
    const HDEVINFO set = ::SetupDiGetClassDevsW(&deviceClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) continue;
    SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    for (DWORD index = 0; ::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
      if (::lstrcmpiW(portNameOf(set, &device).c_str(), port.c_str()) != 0) continue;
      const SerialDeviceDetails details = detailsOf(set, &device);
      ::SetupDiDestroyDeviceInfoList(set);
      return details;
    }
    ::SetupDiDestroyDeviceInfoList(set);
  }
  return {};  // a port Plug and Play does not know (a virtual one): nothing to tell
}

}  // namespace platform
