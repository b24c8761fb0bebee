/*
 * Reads a USB device instance identifier such as "USB\VID_0403&PID_6001\A1B2C3D4" into a
 * UsbInstanceId. ReadUsbInstanceId checks the bus prefix, cuts out the hardware part between the
 * first two backslashes, and takes vendor and product from it through hexField, which finds each
 * tag with startsWithNoCase. An identifier without both fields gives an empty result.
 */
#include "platform/windows/usb_instance_id.h"

#include <cctype>

namespace platform {
namespace {

// Only the text is upper-cased, so `prefix` must be written in upper case to match; text ending
// before the prefix does gives false.
bool startsWithNoCase(const std::string& text, std::size_t at, const char* prefix) {
  for (std::size_t i = 0; prefix[i] != '\0'; ++i) {
    if (at + i >= text.size() ||
        std::toupper(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(prefix[i])) {
      return false;
    }
  }
  return true;
}

// The four hex digits after "VID_" or "PID_" in `part`, lower case; empty when there are none.
std::string hexField(const std::string& part, const char* tag) {
  for (std::size_t at = 0; at < part.size(); ++at) {
    if (!startsWithNoCase(part, at, tag)) continue;
    // The tags passed are four letters, so the digits start four past the match; near the end
    // substr returns fewer than four.
    const std::string digits = part.substr(at + 4, 4);
    if (digits.size() != 4) return {};
    std::string lower;
    for (char c : digits) {
      // The first match of the tag decides: bad digits end the search instead of looking further.
      if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
      lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
  }
  return {};
}

}  // namespace

UsbInstanceId ReadUsbInstanceId(const std::string& instanceId) {
  UsbInstanceId id;
  const std::size_t first = instanceId.find('\\');
  if (first == std::string::npos || !startsWithNoCase(instanceId, 0, "USB\\")) return id;
  const std::size_t second = instanceId.find('\\', first + 1);
  // For "USB\VID_0403&PID_6001\A1B2C3D4": first is 3, second is 21, and the hardware part is
  // "VID_0403&PID_6001".
  const std::string hardware = instanceId.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  id.vendor = hexField(hardware, "VID_");
  id.product = hexField(hardware, "PID_");
  // A fresh value, so a vendor found without a product is not left behind.
  if (id.vendor.empty() || id.product.empty()) return {};
  id.usb = true;
  id.interface = hardware.find("&MI_") != std::string::npos || hardware.find("&mi_") != std::string::npos;
  // Only a whole device, not an interface, has its last part taken as a serial number.
  if (second != std::string::npos && !id.interface) {
    const std::string last = instanceId.substr(second + 1);
    // Windows makes up an identifier with '&' for a device without a serial number.
    if (!last.empty() && last.find('&') == std::string::npos) id.serial = last;
  }
  return id;
}

}  // namespace platform
