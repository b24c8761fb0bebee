// The sysfs reader behind --list-ports' USB column: a fake /sys with one tty
// below a USB device whose attribute files hold the input (split at zero
// bytes into idVendor, idProduct, serial, manufacturer and product), and the
// result shown as --list-ports shows it.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_file.h"
#include "platform/printable_text.h"
#include "platform/serial_device_details.h"

namespace {

const std::string& FakeSys() {
  static const std::string root = [] {
    const std::string sys = fuzzfile::Path("sys");
    const std::string usb = sys + "/devices/usb1/1-1";
    for (const std::string& folder : {sys, sys + "/devices", sys + "/devices/usb1", usb, usb + "/1-1:1.0",
                                      usb + "/1-1:1.0/ttyUSB0", sys + "/class", sys + "/class/tty",
                                      sys + "/class/tty/ttyUSB0"}) {
      mkdir(folder.c_str(), 0700);
    }
    (void)!symlink((usb + "/1-1:1.0").c_str(), (sys + "/class/tty/ttyUSB0/device").c_str());
    return sys;
  }();
  return root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& sys = FakeSys();
  const std::string usb = sys + "/devices/usb1/1-1/";
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> parts(1);
  for (const char c : input) {
    if (c == '\0') parts.emplace_back();
    else parts.back() += c;
  }
  parts.resize(5);
  const char* names[] = {"idVendor", "idProduct", "serial", "manufacturer", "product"};
  for (size_t i = 0; i < parts.size(); ++i) {
    fuzzfile::Write(usb + names[i], reinterpret_cast<const uint8_t*>(parts[i].data()), parts[i].size());
  }
  const platform::SerialDeviceDetails details = platform::DescribeSerialDevice(usb + "1-1:1.0/ttyUSB0", sys);
  platform::PrintableText(details.usbVendor + details.usbProduct + details.usbSerial + details.usbName);
  return 0;
}
