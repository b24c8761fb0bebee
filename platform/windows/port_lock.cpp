// The per-port run lock: a named kernel object per port, in the global
// namespace, whose existence says that a run holds the port. The system
// removes it with the last handle, so a run that dies leaves nothing behind.
// Which process holds it cannot be asked of the system.
#include "platform/port_lock.h"

#include "platform/windows/port_names.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// The role in the object's name: the run's hold on the port differs from the
// hold of an open device, so that the run can open the port it holds.
constexpr const char* kRunRole = "Run";

}  // namespace

struct PortLock::Held {
  HANDLE object;
  std::string name;
};

std::string PortLockRefusal() { return {}; }

std::unique_ptr<PortLock> PortLock::tryAcquire(const std::string& devicePath, PortHolder* holder) {
  if (holder != nullptr) *holder = {};
  const std::wstring name = PortObjectName(devicePath, kRunRole);
  PortObjectClaim claim = PortObjectClaim::Unguarded;
  const HANDLE object = ClaimPortObject(name, &claim);
  if (claim == PortObjectClaim::Held) {
    // Only runs of this program take the run's object; which one, Windows does not say.
    if (holder != nullptr) holder->ourProgram = true;
    return nullptr;
  }
  if (claim == PortObjectClaim::Unguarded) return std::make_unique<PortLock>(nullptr);
  return std::make_unique<PortLock>(std::make_unique<Held>(Held{object, Utf8(name)}));
}

PortLock::PortLock(std::unique_ptr<Held> held) : held_(std::move(held)) {
  if (held_) systemName_ = held_->name;
}

PortLock::~PortLock() {
  if (held_) ::CloseHandle(held_->object);
}

}  // namespace platform
