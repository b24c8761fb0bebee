// Test support: the control line (COM2) to the Linux peer that plays the far
// end of COM1 (tests/platform_windows/pty_peer_host.cpp says what it can be
// asked). The data line is COM1; COM3 to COM12 have no device behind them.
#pragma once

#include <memory>
#include <string>

#include "platform/serial_device.h"

namespace testsupport {

constexpr const char* kDataPort = "\\\\.\\COM1";
constexpr const char* kControlPort = "\\\\.\\COM2";
// A name Wine gives a port without a device behind it, and one it does not give at all.
constexpr const char* kPortWithoutDevice = "\\\\.\\COM3";
constexpr const char* kNoSuchPort = "\\\\.\\COM40";

class PeerControl {
 public:
  PeerControl() {
    platform::OpenError error = platform::OpenError::None;
    line_ = platform::SerialDevice::open(kControlPort, &error);
    if (line_) line_->configure(115200, platform::Parity::None);
  }
  bool ok() const { return line_ != nullptr; }

  // The peer's one-line answer to `request`; empty when none came in time.
  std::string ask(const std::string& request, uint32_t timeoutMs = 5000) {
    if (!line_) return {};
    const std::string whole = request + "\n";
    if (!line_->write(reinterpret_cast<const uint8_t*>(whole.data()), whole.size())) return {};
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
      uint8_t c = 0;
      const platform::ReadResult read = line_->read(&c, 1, 100);
      if (read.failed) return {};
      if (read.count == 0) continue;
      if (c == '\n') return answer;
      answer += static_cast<char>(c);
    }
    return {};
  }

 private:
  std::unique_ptr<platform::SerialDevice> line_;
};

}  // namespace testsupport
