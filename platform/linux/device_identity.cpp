/*
 * Turns a device path or an open descriptor into a DeviceIdentity, and a DeviceIdentity into a
 * line of text. Both entry points first get the node's resolved name and its stat data, then hand
 * them to identityOf, which adds the device number and the USB details DescribeSerialDevice finds
 * for that node. Any failed lookup returns a default identity; DescribeIdentity reports such an
 * identity as "no device".
 */
#include "platform/device_identity.h"
#include "platform/linux/open_device_identity.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/serial_device_details.h"

namespace platform {
namespace {

DeviceIdentity identityOf(const std::string& node, const struct stat& info) {
  DeviceIdentity identity;
  identity.known = true;
  identity.node = node;
  // Only a character device keeps its st_rdev. A regular file or a folder gets number 0, which
  // DescribeIdentity shows as 0:0.
  identity.number = S_ISCHR(info.st_mode) ? info.st_rdev : 0;
  const SerialDeviceDetails details = DescribeSerialDevice(node);
  identity.physicalDevice = details.physicalDevice;
  identity.usbSerial = details.usbSerial;
  return identity;
}

}  // namespace

DeviceIdentity IdentifyDevicePath(const std::string& path) {
  char resolved[PATH_MAX];
  struct stat info {};
  if (::realpath(path.c_str(), resolved) == nullptr || ::stat(resolved, &info) != 0) return {};
  return identityOf(resolved, info);
}

DeviceIdentity IdentifyOpenDevice(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  char node[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // The descriptor's link in /proc names the node that is actually open. One byte of the buffer is
  // kept free for the terminating zero.
  const ssize_t length = ::readlink(link.c_str(), node, sizeof node - 1);
  if (length <= 0) return {};
  node[length] = '\0';
  return identityOf(node, info);
}

std::string DescribeIdentity(const DeviceIdentity& identity) {
  if (!identity.known) return "no device";
  std::string text = identity.node + " (" + std::to_string(major(identity.number)) + ":" +
                     std::to_string(minor(identity.number));
  if (!identity.physicalDevice.empty()) {
    // Only the last path component is shown, so ".../1-2" gives "USB 1-2". With no slash, npos + 1
    // wraps to 0 and the whole string is kept.
    const std::size_t slash = identity.physicalDevice.find_last_of('/');
    text += ", USB " + identity.physicalDevice.substr(slash + 1);
    if (!identity.usbSerial.empty()) text += " serial " + identity.usbSerial;
  }
  return text + ")";
}

}  // namespace platform
