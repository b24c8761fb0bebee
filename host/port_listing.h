// The serial device table as the program sees it, for --list-ports: every
// entry with the COM port it gives (or why it gives none), whether its device
// exists, and what the system knows of the device (USB vendor, product, serial).
#pragma once

#include <string>
#include <vector>

struct ListedPort {
  std::string deviceName;  // as in the table, e.g. "\Device\Serial0"
  std::string portName;    // "COM1"
  std::string devicePath;  // "/dev/ttyUSB0"
  bool offered = false;    // the port discovery takes the entry as this COM port
  bool deviceExists = false;
  std::string usbVendor, usbProduct, usbSerial, usbName;
};

// Runs the entries through the port discovery's rules; leaves portPresent as
// an enumeration would.
std::vector<ListedPort> listSerialPorts();
