/*
 * Asks ModemManager, over the system D-Bus, to leave a serial device alone. inhibit uses the
 * device's physical USB device under sysRoot as the uid, opens a bus connection and calls
 * InhibitDevice. The connection stays open in Impl for as long as the inhibition lasts; release,
 * the destructor or an inhibit for another device ends it. Impl's mutex serializes these calls
 * across threads.
 */
#include "platform/modem_manager_inhibitor.h"

#include <cstring>
#include <mutex>

#include "platform/serial_device_details.h"
#include "platform/linux/system_bus.h"

namespace platform {

// On Linux this always answers true.
bool ModemManagerConcerned() { return true; }

namespace {

constexpr const char* kService = "org.freedesktop.ModemManager1";
constexpr const char* kPath = "/org/freedesktop/ModemManager1";
constexpr const char* kInterface = "org.freedesktop.ModemManager1";

// InhibitDevice(uid, inhibit) over `bus`. Empty on success, else the reason.
std::string callInhibitDevice(sd_bus* bus, const std::string& uid, bool inhibit, uint32_t timeoutMs) {
  sd_bus_message* call = nullptr;
  int r = sd_bus_message_new_method_call(bus, &call, kService, kPath, kInterface, "InhibitDevice");
  // A ModemManager that does not run is not to be started for this.
  if (r >= 0) r = sd_bus_message_set_auto_start(call, 0);
  // Signature "sb": the uid as a string and the flag as an int, true to inhibit and false to end
  // the inhibition.
  if (r >= 0) r = sd_bus_message_append(call, "sb", uid.c_str(), static_cast<int>(inhibit));
  if (r < 0) {
    sd_bus_message_unref(call);
    return std::strerror(-r);
  }
  std::string reason;
  sd_bus_message* answer = system_bus::Call(bus, call, timeoutMs, &reason);
  sd_bus_message_unref(call);
  // A null answer means the call itself failed, and Call has already set reason.
  if (answer == nullptr) return reason;
  const std::string name = system_bus::ErrorNameOf(answer);
  // Both error names mean that nobody owns ModemManager's name on the bus. For any other answer,
  // the result is the text ErrorOf gives.
  if (name == "org.freedesktop.DBus.Error.ServiceUnknown" || name == "org.freedesktop.DBus.Error.NameHasNoOwner") {
    reason = "ModemManager does not run";
  } else {
    reason = system_bus::ErrorOf(answer);
  }
  sd_bus_message_unref(answer);
  return reason;
}

}  // namespace

struct ModemManagerInhibitor::Impl {
  mutable std::mutex mutex;
  uint32_t callTimeoutMs = kModemManagerCallTimeoutMs;
  std::string sysRoot = "/sys";
  sd_bus* bus = nullptr;  // open while a device is inhibited
  std::string uid;
  std::string devicePath;

  // Must be called with the mutex held. It sends InhibitDevice false, closes the bus whatever the
  // answer, then clears uid and path, so held() turns false.
  void releaseLocked(std::string* status) {
    if (bus == nullptr) {
      if (status != nullptr) *status = "nothing to release";
      return;
    }
    const std::string failure = callInhibitDevice(bus, uid, false, callTimeoutMs);
    // Closing the connection ends the inhibition in any case.
    system_bus::Close(bus);
    bus = nullptr;
    if (status != nullptr) {
      *status = failure.empty() ? "released " + devicePath + " (" + uid + ")"
                                : "released " + devicePath + " by closing the connection (" + failure + ")";
    }
    uid.clear();
    devicePath.clear();
  }
};

ModemManagerInhibitor::ModemManagerInhibitor() : ModemManagerInhibitor(kModemManagerCallTimeoutMs, "/sys") {}

ModemManagerInhibitor::ModemManagerInhibitor(uint32_t callTimeoutMs, std::string sysRoot)
    : impl_(std::make_unique<Impl>()) {
  impl_->callTimeoutMs = callTimeoutMs;
  impl_->sysRoot = std::move(sysRoot);
}

ModemManagerInhibitor::~ModemManagerInhibitor() { release(); }

bool ModemManagerInhibitor::inhibit(const std::string& devicePath, std::string* status) {
  std::string ignored;
  std::string& text = status != nullptr ? *status : ignored;
  std::lock_guard lock(impl_->mutex);
  const std::string uid = DescribeSerialDevice(devicePath, impl_->sysRoot).physicalDevice;
  // The same physical device is already inhibited, even if it was reached through another path, so
  // nothing is done.
  if (impl_->bus != nullptr && uid == impl_->uid) {
    text = "already inhibited: " + devicePath;
    return true;
  }
  // An inhibition of another device ends before the new one is tried, so at most one device is
  // inhibited. A failure below leaves none.
  impl_->releaseLocked(nullptr);
  if (uid.empty()) {
    text = "not inhibited: " + devicePath + " is not a device ModemManager manages";
    return false;
  }
  std::string reason;
  sd_bus* bus = system_bus::Open(&reason);
  if (bus == nullptr) {
    text = "not inhibited: " + reason;
    return false;
  }
  reason = callInhibitDevice(bus, uid, true, impl_->callTimeoutMs);
  if (!reason.empty()) {
    // A refused inhibition closes its connection at once and stores nothing.
    system_bus::Close(bus);
    text = "not inhibited: " + reason;
    return false;
  }
  impl_->bus = bus;
  impl_->uid = uid;
  impl_->devicePath = devicePath;
  text = "inhibited " + devicePath + " (" + uid + ")";
  return true;
}

void ModemManagerInhibitor::release(std::string* status) {
  std::lock_guard lock(impl_->mutex);
  impl_->releaseLocked(status);
}

bool ModemManagerInhibitor::held() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->bus != nullptr;
}

}  // namespace platform
