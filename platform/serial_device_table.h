// The serial device table: which COM ports this machine has and which device
// path each one stands for. From the file named by UPDATETOOL_SERIALCOMM (one
// entry per line "DEVICE-NAME PORT-NAME DEVICE-PATH"; blank lines and lines
// starting with '#' ignored) or, without it, from the system: derived from
// its serial devices on Linux (docs/serial-devices.md gives the derivation),
// the registry's "Hardware\DeviceMap\SerialComm" on Windows.
//
// A run works on its own view of that table, the run's ports: read when the
// run starts and again when it looks for ports anew, with every device
// keeping the COM name it was first seen with for the whole run, and with the
// device behind each name identified once, so that an open finds out when a
// name has come to stand for another device.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/device_identity.h"

namespace platform {

struct SerialTableEntry {
  std::string deviceName;  // e.g. "\Device\Serial0"
  std::string portName;    // e.g. "COM1"
  std::string devicePath;  // e.g. "/dev/ttyUSB0"
};

// The system's table as it stands now.
std::vector<SerialTableEntry> ReadSerialDeviceTable();

// The entries of a table file in the UPDATETOOL_SERIALCOMM format (nothing
// when it cannot be read).
std::vector<SerialTableEntry> ReadSerialTableFile(const std::string& path);

// ---------------------------------------------------------------------------
// The run's ports.

// A device the system's table gained or lost since it was last read.
struct PortTableChange {
  std::string portName;
  std::string devicePath;
  bool came = false;  // false: it went
};

// Starts the run's ports from the system's table: every entry as it stands,
// its device identified now.
void StartRunPorts();

// Reads the system's table again. A device seen before keeps its name (also
// after it went and came back); a device seen for the first time keeps the
// name the table gives it when no other device of the run had that name, and
// otherwise gets the lowest free name COM1..COM12. Returns what came and went.
std::vector<PortTableChange> RefreshRunPorts();

// The run's ports the system's table lists now, in the table's order (the
// port discovery's rules still decide which of them are offered). Before the
// run started its ports: the system's table as it stands.
std::vector<SerialTableEntry> RunPorts();

// Device path of port index 0..11 (COM1..COM12) in the run's ports (before the
// run started them: in the system's table as it stands); nothing when there is
// no such port or the index is out of range.
std::optional<std::string> SerialDevicePath(int portIndex);

// Whether the device just opened at `path` (identified as `now`, from the
// open device itself) is the one the run identified for `path`. A path the run
// does not know (or a run that has not started its ports), or one whose device
// was missing when it was looked at (and is now identified by this open),
// passes. When not, the change is remembered for ChangedDevices() and `why`
// says what changed.
bool IsTheRunsDevice(const std::string& path, const DeviceIdentity& now, std::string* why);

// Lines for the owner, one per port whose device was found changed at an open.
std::vector<std::string> ChangedDevices();

// The line about port index 0..11 when its device was found changed.
std::optional<std::string> ChangedDevice(int portIndex);

}  // namespace platform
