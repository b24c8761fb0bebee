/*
 * Describes the hardware behind a serial device node by reading sysfs under sysRoot. The node is
 * resolved to its real name, its tty class entry leads to the physical device, and folders above
 * that are searched for USB identity files. The fields that are found fill a SerialDeviceDetails;
 * the rest stay empty.
 */
#include "platform/serial_device_details.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>

namespace platform {
namespace {

std::string resolved(const std::string& path) {
  char buffer[PATH_MAX];
  // A failed resolution gives an empty string, which callers treat as "not there".
  return ::realpath(path.c_str(), buffer) != nullptr ? std::string(buffer) : std::string();
}

std::string firstLine(const std::string& path) {
  std::ifstream file(path);
  std::string line;
  // A missing or unreadable file gives an empty line.
  std::getline(file, line);
  return line;
}

bool exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

std::string parentOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  // An empty result ends the upward walk in DescribeSerialDevice.
  return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

SerialDeviceDetails DescribeSerialDevice(const std::string& devicePath, const std::string& sysRoot) {
  SerialDeviceDetails details;
  const std::string node = resolved(devicePath);
  // An unresolvable node is empty. find_last_of then gives npos, npos + 1 wraps to 0, and name is
  // empty. A link such as /dev/serial/by-id/x that resolves to /dev/ttyUSB0 gives ttyUSB0.
  const std::string name = node.substr(node.find_last_of('/') + 1);
  if (name.empty()) return details;
  const std::string device = resolved(sysRoot + "/class/tty/" + name + "/device");
  if (device.empty()) return details;  // a pseudo-terminal or a virtual console
  // This holds even when no USB folder is found above it.
  details.physicalDevice = device;

  // The USB device is the nearest folder upwards that carries a vendor ID
  // (the tty hangs off one of its interfaces).
  const std::string top = resolved(sysRoot);
  // The walk stops at the resolved sysRoot, so it never reads above it. It also stops when
  // parentOf runs out.
  for (std::string folder = device; !folder.empty() && folder != top; folder = parentOf(folder)) {
    if (!exists(folder + "/idVendor")) continue;
    details.physicalDevice = folder;
    details.usbVendor = firstLine(folder + "/idVendor");
    details.usbProduct = firstLine(folder + "/idProduct");
    details.usbSerial = firstLine(folder + "/serial");
    const std::string maker = firstLine(folder + "/manufacturer");
    const std::string product = firstLine(folder + "/product");
    // For example, maker X and product Y give "X Y". When either one is empty, the other is used
    // alone.
    details.usbName = maker.empty() ? product : product.empty() ? maker : maker + " " + product;
    break;
  }
  return details;
}

}  // namespace platform
