/*
 * Asks ModemManager to keep away from the serial device the worker is using, and gives the device
 * back afterwards. One inhibitor object is shared by both calls. The guard does nothing where
 * platform::ModemManagerConcerned is false, or when the port has no device path. Each status the
 * inhibitor reports is traced.
 */
#include "host/modem_manager_guard.h"

#include <optional>
#include <string>

#include "host/trace.h"
#include "platform/modem_manager_inhibitor.h"
#include "platform/serial_device_table.h"

namespace {

// Created with new and never deleted, so the inhibitor is not destroyed at program exit.
platform::ModemManagerInhibitor& inhibitor() {
  // Lives as long as the program: its bus connection is what keeps the inhibition.
  static platform::ModemManagerInhibitor* theInhibitor = new platform::ModemManagerInhibitor;
  return *theInhibitor;
}

void traceStatus(const std::string& status) {
  if (traceEnabled()) traceAppend("ModemManager: %s\r\n", status.c_str());
}

}  // namespace

void keepModemManagerOff(int port) {
  // Stops here, before any device lookup, on a system where ModemManager is not a concern.
  if (!platform::ModemManagerConcerned()) return;
  const std::optional<std::string> path = platform::SerialDevicePath(port);
  if (!path) return;
  std::string status;
  inhibitor().inhibit(*path, &status);
  traceStatus(status);
}

void letModemManagerBack() {
  // Does nothing unless an inhibition is currently held, so a call without an earlier
  // keepModemManagerOff is harmless.
  if (!inhibitor().held()) return;
  std::string status;
  inhibitor().release(&status);
  traceStatus(status);
}
