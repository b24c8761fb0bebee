// Windows has no modem manager that probes serial ports on its own: the class
// keeps its interface and does nothing.
#include "platform/modem_manager_inhibitor.h"

namespace platform {

bool ModemManagerConcerned() { return false; }

struct ModemManagerInhibitor::Impl {};

ModemManagerInhibitor::ModemManagerInhibitor() : ModemManagerInhibitor(kModemManagerCallTimeoutMs, {}) {}

ModemManagerInhibitor::ModemManagerInhibitor(uint32_t, std::string) : impl_(std::make_unique<Impl>()) {}

ModemManagerInhibitor::~ModemManagerInhibitor() = default;

bool ModemManagerInhibitor::inhibit(const std::string&, std::string* status) {
  if (status != nullptr) *status = "not inhibited: Windows has no modem manager";
  return false;
}

void ModemManagerInhibitor::release(std::string* status) {
  if (status != nullptr) *status = "nothing to release";
}

bool ModemManagerInhibitor::held() const { return false; }

}  // namespace platform
