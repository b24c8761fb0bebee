// Test support: a small sysfs laid out in a temporary folder, with a USB
// serial adapter (ttyUSB0 on interface 1-2:1.0 of USB device 1-2), a built-in
// UART (ttyS0) and their device nodes under dev/.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace platform {

// Builds the tree in a fresh directory when constructed and deletes all of it when destroyed, so
// each instance has its own tree.
class SysfsTree {
 public:
  SysfsTree() {
    // mkdtemp rewrites the X's in place, so the template must be a writable array and not a string
    // literal.
    char name[] = "/tmp/sysfs-XXXXXX";
    root_ = mkdtemp(name);
    namespace fs = std::filesystem;
    // ttyUSB0 sits inside the interface folder 1-2:1.0, which sits inside the USB device folder
    // that holds the vendor, product and serial attributes.
    const fs::path usb = root_ / "devices/pci0000:00/0000:00:14.0/usb1/1-2";
    fs::create_directories(usb / "1-2:1.0/ttyUSB0");
    write(usb / "idVendor", "067b");
    write(usb / "idProduct", "2303");
    write(usb / "serial", "A1B2C3");
    write(usb / "manufacturer", "Prolific Technology Inc.");
    write(usb / "product", "USB-Serial Controller");
    const fs::path uart = root_ / "devices/platform/serial8250/tty/ttyS0";
    fs::create_directories(uart);
    fs::create_directories(root_ / "class/tty/ttyUSB0");
    fs::create_directories(root_ / "class/tty/ttyS0");
    // The class/tty/<name>/device links point at the device folders.
    fs::create_directory_symlink(usb / "1-2:1.0/ttyUSB0", root_ / "class/tty/ttyUSB0/device");
    fs::create_directory_symlink(uart, root_ / "class/tty/ttyS0/device");
    fs::create_directories(root_ / "dev");
    // The device nodes are empty regular files, not real device nodes.
    write(root_ / "dev/ttyUSB0", "");
    write(root_ / "dev/ttyS0", "");
  }
  ~SysfsTree() { std::filesystem::remove_all(root_); }

  std::string root() const { return root_.string(); }
  std::string node(const std::string& name) const { return (root_ / "dev" / name).string(); }
  std::string usbDevice() const { return (root_ / "devices/pci0000:00/0000:00:14.0/usb1/1-2").string(); }
  std::string uartDevice() const { return (root_ / "devices/platform/serial8250/tty/ttyS0").string(); }

 private:
  static void write(const std::filesystem::path& path, const std::string& text) {
    // Non-empty text gets a trailing newline, the way sysfs attribute files end; empty text makes
    // an empty file.
    std::ofstream(path) << text << (text.empty() ? "" : "\n");
  }
  std::filesystem::path root_;
};

}  // namespace platform
