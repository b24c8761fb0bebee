// Keeps ModemManager off the phone's port: while a port is probed or written,
// ModemManager (when it runs on the system bus) is asked to leave the device
// alone with its InhibitDevice call, and released at the end. ModemManager
// keeps the inhibition only while the asking connection stays open, so the
// connection is held until release. Without a bus, without ModemManager, or
// for a device ModemManager cannot manage (a pseudo-terminal) nothing happens.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Bounds the connection and each call, as for the session inhibitor.
constexpr uint32_t kModemManagerCallTimeoutMs = 2000;

// Whether this system may run a modem manager that probes serial ports
// (Linux: ModemManager; Windows has none).
bool ModemManagerConcerned();

class ModemManagerInhibitor {
 public:
  ModemManagerInhibitor();
  // `sysRoot` is normally "/sys"; tests lay out a folder of their own.
  ModemManagerInhibitor(uint32_t callTimeoutMs, std::string sysRoot);
  ~ModemManagerInhibitor();  // releases an inhibition still held
  ModemManagerInhibitor(const ModemManagerInhibitor&) = delete;
  ModemManagerInhibitor& operator=(const ModemManagerInhibitor&) = delete;

  // Inhibits the device behind `devicePath`, releasing an inhibition of
  // another device first; nothing more when that device is inhibited already.
  // True when ModemManager holds off the device afterwards; `status` says
  // what happened, for the trace.
  bool inhibit(const std::string& devicePath, std::string* status);
  // Ends the inhibition if held; `status` (may be null) says what happened.
  void release(std::string* status = nullptr);
  bool held() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
