// The Linux serial device table: derived from the system's serial devices.
#pragma once

#include <string>
#include <vector>

#include "platform/serial_device_table.h"

namespace platform {

// The table derived from a sysfs tty class folder (normally /sys/class/tty),
// as ReadSerialDeviceTable does without UPDATETOOL_SERIALCOMM.
std::vector<SerialTableEntry> DeriveSerialDeviceTable(const std::string& sysClassTty);

}  // namespace platform
