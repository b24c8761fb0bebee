// The run's ports: the serial device table as this run sees it (see
// serial_device_table.h).
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <mutex>

#include "platform/device_identity.h"
#include "platform/printable_text.h"
#include "platform/serial_device_table.h"

namespace platform {
namespace {

constexpr int kPortCount = 12;

struct RunPort {
  SerialTableEntry entry;   // with the name the run gave it
  std::string tableName;    // the name the table gave it when the run first saw it
  DeviceIdentity identity;  // as first seen; known = false while no device was there
  bool listed = false;      // the system's table lists it now
};

struct RunPortState {
  std::mutex mutex;
  bool started = false;
  std::vector<RunPort> ports;            // every device the run has seen, in the order first seen
  std::vector<SerialTableEntry> listing;  // the table as last read, in its order, with the run's names
  std::vector<std::pair<std::string, std::string>> changed;  // port name, the line about it
};

RunPortState& state() {
  static RunPortState* theState = new RunPortState;
  return *theState;
}

std::string portName(int index) { return "COM" + std::to_string(index + 1); }

bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Whether a port of the run stands for this table entry's device.
bool sameDevice(const RunPort& port, const SerialTableEntry& entry, const DeviceIdentity& now) {
  if (port.entry.devicePath != entry.devicePath) return false;
  // A device missing at the path, then or now, is no evidence of another one.
  return !port.identity.known || !now.known || port.identity == now;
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
  struct Line {
    SerialTableEntry entry;
    DeviceIdentity identity;
    bool repeated = false;  // names a port an earlier line named: the first one wins
    std::size_t port = SIZE_MAX;
  };
  std::vector<Line> lines;
  for (SerialTableEntry& entry : ReadSerialDeviceTable()) {
    const bool repeated = std::any_of(lines.begin(), lines.end(),
                                      [&](const Line& line) { return sameName(line.entry.portName, entry.portName); });
    const DeviceIdentity identity = repeated ? DeviceIdentity{} : IdentifyDevicePath(entry.devicePath);
    lines.push_back({std::move(entry), identity, repeated});
  }

  // The devices seen before: first those the table still names as it did
  // (one device may stand under two names), then those it names anew (the
  // system's order gave them another name).
  const std::size_t known = s.ports.size();
  std::vector<bool> listedNow(known, false);
  for (const bool byName : {true, false}) {
    for (Line& line : lines) {
      if (line.repeated || line.port != SIZE_MAX) continue;
      for (std::size_t i = 0; i < known; ++i) {
        if (listedNow[i] || !sameDevice(s.ports[i], line.entry, line.identity)) continue;
        if (byName && !sameName(s.ports[i].tableName, line.entry.portName)) continue;
        line.port = i;
        listedNow[i] = true;
        if (!s.ports[i].identity.known) s.ports[i].identity = line.identity;
        break;
      }
    }
  }
  // Devices seen for the first time.
  for (Line& line : lines) {
    if (line.repeated || line.port != SIZE_MAX) continue;
    SerialTableEntry entry = line.entry;
    entry.portName = nameForNewDevice(s.ports, line.entry.portName);
    s.ports.push_back({entry, line.entry.portName, line.identity, false});
    listedNow.push_back(true);
    line.port = s.ports.size() - 1;
  }

  s.listing.clear();
  for (const Line& line : lines) s.listing.push_back(line.repeated ? line.entry : s.ports[line.port].entry);
  std::vector<PortTableChange> changes;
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
  return s.started ? s.listing : ReadSerialDeviceTable();
}

std::optional<std::string> SerialDevicePath(int portIndex) {
  if (portIndex < 0 || portIndex >= kPortCount) return std::nullopt;
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  const std::string wanted = portName(portIndex);
  // Before a run starts its ports (the library on its own, the tools), the
  // table as it stands answers.
  for (const SerialTableEntry& entry : s.started ? s.listing : ReadSerialDeviceTable()) {
    if (sameName(entry.portName, wanted)) return entry.devicePath;
  }
  return std::nullopt;
}

bool IsTheRunsDevice(const std::string& path, const DeviceIdentity& now, std::string* why) {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  if (!s.started) return true;
  for (RunPort& port : s.ports) {
    if (!port.listed || port.entry.devicePath != path) continue;
    if (!port.identity.known) {
      port.identity = now;
      return true;
    }
    if (now == port.identity) return true;
    const std::string line = PrintableText(port.entry.portName + " (" + path + ") stands for another device now: " +
                                           DescribeIdentity(now) + " instead of " + DescribeIdentity(port.identity) +
                                           ", which this run checked.");
    const std::pair<std::string, std::string> change{port.entry.portName, line};
    if (std::find(s.changed.begin(), s.changed.end(), change) == s.changed.end()) s.changed.push_back(change);
    if (why != nullptr) *why = line;
    return false;
  }
  return true;
}

std::vector<std::string> ChangedDevices() {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  std::vector<std::string> lines;
  for (const auto& change : s.changed) lines.push_back(change.second);
  return lines;
}

std::optional<std::string> ChangedDevice(int portIndex) {
  RunPortState& s = state();
  std::lock_guard lock(s.mutex);
  const std::string wanted = portName(portIndex);
  for (const auto& [name, line] : s.changed) {
    if (sameName(name, wanted)) return line;
  }
  return std::nullopt;
}

}  // namespace platform
