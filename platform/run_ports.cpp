// The run's ports: the serial device table as this run sees it (see
// serial_device_table.h).
#include <strings.h>

#include <algorithm>
#include <mutex>

#include "platform/device_identity.h"
#include "platform/serial_device_table.h"

namespace platform {
namespace {

constexpr int kPortCount = 12;

struct RunPort {
  SerialTableEntry entry;   // with the name the run gave it
  DeviceIdentity identity;  // as first seen; known = false while no device was there
  bool listed = false;      // the system's table lists it now
};

struct RunPortState {
  std::mutex mutex;
  bool started = false;
  std::vector<RunPort> ports;            // every device the run has seen, in the order first seen
  std::vector<SerialTableEntry> listing;  // the table as last read, in its order, with the run's names
  std::vector<std::string> changed;
};

RunPortState& state() {
  static RunPortState* theState = new RunPortState;
  return *theState;
}

std::string portName(int index) { return "COM" + std::to_string(index + 1); }

bool sameName(const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }

// A port of the run that stands for this table entry's device.
RunPort* findSameDevice(std::vector<RunPort>& ports, const SerialTableEntry& entry, const DeviceIdentity& now) {
  for (RunPort& port : ports) {
    if (port.entry.devicePath != entry.devicePath) continue;
    // A device missing at the path, then or now, is no evidence of another one.
    if (!port.identity.known || !now.known || port.identity == now) return &port;
  }
  return nullptr;
}

bool nameTaken(const std::vector<RunPort>& ports, const std::string& name) {
  return std::any_of(ports.begin(), ports.end(),
                     [&](const RunPort& port) { return sameName(port.entry.portName, name); });
}

// The name a device seen for the first time gets: the table's own when no
// device of the run has it, else the lowest free one.
std::string nameForNewDevice(const std::vector<RunPort>& ports, const std::string& tableName) {
  if (!nameTaken(ports, tableName)) return tableName;
  for (int index = 0; index < kPortCount; ++index) {
    if (!nameTaken(ports, portName(index))) return portName(index);
  }
  return tableName;  // all twelve taken: it keeps a name the port discovery will pass over
}

// Merges the system's table into the run's ports; the lock is held.
std::vector<PortTableChange> merge(RunPortState& s) {
  std::vector<PortTableChange> changes;
  std::vector<bool> listedNow(s.ports.size(), false);
  std::vector<std::string> tableNames;
  s.listing.clear();
  for (SerialTableEntry entry : ReadSerialDeviceTable()) {
    // A later line naming a port an earlier one named stays as it is: the
    // first one wins, and the port discovery passes over the second.
    const bool repeated = std::any_of(tableNames.begin(), tableNames.end(),
                                      [&](const std::string& name) { return sameName(name, entry.portName); });
    tableNames.push_back(entry.portName);
    if (repeated) {
      s.listing.push_back(entry);
      continue;
    }
    const DeviceIdentity identity = IdentifyDevicePath(entry.devicePath);
    RunPort* port = findSameDevice(s.ports, entry, identity);
    if (port == nullptr) {
      entry.portName = nameForNewDevice(s.ports, entry.portName);
      s.ports.push_back({entry, identity, false});
      listedNow.push_back(false);
      port = &s.ports.back();
    } else if (!port->identity.known) {
      port->identity = identity;
    }
    listedNow[static_cast<std::size_t>(port - s.ports.data())] = true;
    s.listing.push_back(port->entry);
  }
  for (std::size_t i = 0; i < s.ports.size(); ++i) {
    RunPort& port = s.ports[i];
    if (port.listed != listedNow[i]) changes.push_back({port.entry.portName, port.entry.devicePath, listedNow[i]});
    port.listed = listedNow[i];
  }
  return changes;
}

void startLocked(RunPortState& s) {
  s.ports.clear();
  s.changed.clear();
  s.started = true;
  merge(s);
}

}  // namespace

void StartRunPorts() {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  startLocked(s);
}

std::vector<PortTableChange> RefreshRunPorts() {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.started) {
    startLocked(s);
    return {};
  }
  return merge(s);
}

std::vector<SerialTableEntry> RunPorts() {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.started) startLocked(s);
  return s.listing;
}

std::optional<std::string> SerialDevicePath(int portIndex) {
  if (portIndex < 0 || portIndex >= kPortCount) return std::nullopt;
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.started) startLocked(s);
  const std::string wanted = portName(portIndex);
  for (const SerialTableEntry& entry : s.listing) {
    if (sameName(entry.portName, wanted)) return entry.devicePath;
  }
  return std::nullopt;
}

bool IsTheRunsDevice(const std::string& path, int fd, std::string* why) {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.started) return true;
  for (RunPort& port : s.ports) {
    if (!port.listed || port.entry.devicePath != path) continue;
    const DeviceIdentity now = IdentifyOpenDevice(fd);
    if (!port.identity.known) {
      port.identity = now;
      return true;
    }
    if (now == port.identity) return true;
    const std::string line = port.entry.portName + " (" + path + ") stands for another device now: " +
                             DescribeIdentity(now) + " instead of " + DescribeIdentity(port.identity) +
                             ", which this run checked.";
    if (std::find(s.changed.begin(), s.changed.end(), line) == s.changed.end()) s.changed.push_back(line);
    if (why != nullptr) *why = line;
    return false;
  }
  return true;
}

std::vector<std::string> ChangedDevices() {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  return s.changed;
}

}  // namespace platform
