#include "host/port_claim.h"

#include <memory>
#include <optional>
#include <string>

#include "host/trace.h"
#include "platform/port_lock.h"
#include "platform/serial_device_table.h"

namespace {

// Only the worker thread claims and releases.
std::unique_ptr<platform::PortLock>& claimed() {
  static std::unique_ptr<platform::PortLock>* lock = new std::unique_ptr<platform::PortLock>;
  return *lock;
}

}  // namespace

bool claimPortForSearch(int port) {
  claimed().reset();
  const std::optional<std::string> path = platform::SerialDevicePath(port);
  if (!path) return true;
  std::string holder;
  claimed() = platform::PortLock::tryAcquire(*path, &holder);
  if (claimed()) return true;
  if (traceEnabled()) {
    traceAppend("COM%d is in use by another run%s%s.\r\n", port + 1, holder.empty() ? "" : ", ", holder.c_str());
  }
  return false;
}

void releasePortClaim() { claimed().reset(); }
