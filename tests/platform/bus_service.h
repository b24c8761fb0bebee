// Test support: one object served under a well-known name on the (private)
// system bus, from a thread of its own, for the stand-ins of system services.
#pragma once

#include <systemd/sd-bus.h>

#include <atomic>
#include <thread>

namespace platform {

class BusService {
 public:
  // `handler` is passed to the vtable's methods; it must outlive the service.
  BusService(const char* path, const char* interface, const char* name, const sd_bus_vtable* vtable,
             void* handler) {
    if (sd_bus_open_system(&bus_) < 0) return;
    if (sd_bus_add_object_vtable(bus_, nullptr, path, interface, vtable, handler) < 0) return;
    if (sd_bus_request_name(bus_, name, 0) < 0) return;
    ready_ = true;
    serving_ = std::thread([this] {
      while (!stop_) {
        if (sd_bus_process(bus_, nullptr) > 0) continue;
        sd_bus_wait(bus_, 20000);
      }
    });
  }
  ~BusService() {
    stop();
    sd_bus_flush_close_unref(bus_);
  }
  BusService(const BusService&) = delete;
  BusService& operator=(const BusService&) = delete;

  bool ready() const { return ready_; }

  // No method runs after this returns.
  void stop() {
    stop_ = true;
    if (serving_.joinable()) serving_.join();
  }

 private:
  sd_bus* bus_ = nullptr;
  bool ready_ = false;
  std::atomic<bool> stop_{false};
  std::thread serving_;
};

}  // namespace platform
