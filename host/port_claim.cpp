/*
 * Keeps up to two serial-port locks under one mutex: the run's own port, locked by holdPortForRun
 * and kept for the run, and the search's port, replaced by each claimPortForSearch and let go by
 * releasePortClaim. A search reaching the run's own port takes no second lock, since runPort names
 * it.
 */
#include "host/port_claim.h"

#include <memory>
#include <mutex>
#include <optional>

#include "host/trace.h"
#include "platform/port_lock.h"
#include "platform/serial_device_table.h"

namespace {

struct Claims {
  std::mutex mutex;
  // -1 until holdPortForRun succeeds, so no port matches it before then.
  int runPort = -1;
  std::unique_ptr<platform::PortLock> runLock;     // the run's own port
  std::unique_ptr<platform::PortLock> searchLock;  // the port being probed or updated
};

Claims& claims() {
  // Allocated and never deleted, so the held locks are never released by static destruction.
  static Claims* theClaims = new Claims;
  return *theClaims;
}

}  // namespace

std::string portLockRefusal() { return platform::PortLockRefusal(); }

std::string describePortHolder(const platform::PortHolder& holder) {
  const std::string process = holder.processId > 0 ? "process " + std::to_string(holder.processId) : std::string();
  // A process's name is its program file's, cut to 15 characters: both
  // variants' names begin with the program's own.
  if (holder.ourProgram || holder.processName.rfind("UpdateTool", 0) == 0) {
    return "another UpdateTool run" + (process.empty() ? std::string() : " (" + process + ")");
  }
  if (!holder.processName.empty()) return "\"" + holder.processName + "\"" + (process.empty() ? "" : " (" + process + ")");
  // With neither a name nor a positive process id, the holder is only "another program".
  return process.empty() ? "another program" : process;
}

bool holdPortForRun(int port, const std::string& devicePath, platform::PortHolder* holder) {
  Claims& c = claims();
  std::lock_guard lock(c.mutex);
  c.runLock = platform::PortLock::tryAcquire(devicePath, holder);
  if (!c.runLock) return false;
  c.runPort = port;
  return true;
}

bool claimPortForSearch(int port) {
  Claims& c = claims();
  std::lock_guard lock(c.mutex);
  // The previous claim goes first, so a refused or skipped claim leaves no search port held.
  c.searchLock.reset();
  if (port == c.runPort) return true;
  const std::optional<std::string> path = platform::SerialDevicePath(port);
  // A port with no device path has no lock file to take, so it may be probed.
  if (!path) return true;
  platform::PortHolder holder;
  c.searchLock = platform::PortLock::tryAcquire(*path, &holder);
  if (c.searchLock) return true;
  if (traceEnabled()) traceAppend("COM%d is in use by %s.\r\n", port + 1, describePortHolder(holder).c_str());
  return false;
}

void releasePortClaim() {
  Claims& c = claims();
  std::lock_guard lock(c.mutex);
  c.searchLock.reset();
}
