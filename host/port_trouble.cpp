/*
 * Collects explanations of failed port opens under one mutex. notePortOpenFailure records each
 * distinct reason once. takeNewPortTroubles hands out the unreported ones in the order they came
 * and empties the list.
 */
#include "host/port_trouble.h"

#include <mutex>
#include <optional>
#include <set>

#include "platform/device_open_diagnosis.h"
#include "platform/serial_device_table.h"

namespace {

struct Troubles {
  std::mutex mutex;
  std::set<std::string> known;
  std::vector<std::string> fresh;
};

Troubles& troubles() {
  // Allocated and never deleted, so the object is never destroyed and stays usable during static
  // destruction.
  static Troubles* theTroubles = new Troubles;
  return *theTroubles;
}

}  // namespace

std::string notePortOpenFailure(int port) {
  const std::optional<std::string> path = platform::SerialDevicePath(port);
  if (!path) return {};
  std::string reason = platform::describeOpenFailure(*path);
  if (reason.empty()) return reason;
  Troubles& all = troubles();
  std::lock_guard lock(all.mutex);
  if (all.known.insert(reason).second) all.fresh.push_back(reason);
  return reason;
}

std::vector<std::string> takeNewPortTroubles() {
  Troubles& all = troubles();
  std::lock_guard lock(all.mutex);
  std::vector<std::string> fresh;
  fresh.swap(all.fresh);
  return fresh;
}
