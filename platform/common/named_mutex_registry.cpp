// A small registry stands in for the system's named kernel objects within the
// process: the threads of one process find the same mutex by its name, and its
// system name joins it to the same mutex of the program's other runs.
#include <map>
#include <memory>
#include <mutex>

#include "platform/common/named_mutex_name.h"
#include "platform/named_mutex.h"

namespace platform {
namespace {

struct Registry {
  std::mutex guard;
  std::map<std::string, std::unique_ptr<NamedMutex>> mutexes;
};

Registry& TheRegistry() {
  // Never destroyed: a detached thread may still hold a mutex at exit.
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

bool CreateNamedMutex(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  auto& slot = registry.mutexes[name];
  if (!slot) slot = std::make_unique<NamedMutex>(NamedMutexSystemName(name));
  return true;
}

NamedMutex* OpenNamedMutex(const std::string& name) {
  Registry& registry = TheRegistry();
  std::lock_guard<std::mutex> lock(registry.guard);
  auto found = registry.mutexes.find(name);
  return found == registry.mutexes.end() ? nullptr : found->second.get();
}

}  // namespace platform
