// A serial line for the fuzz targets: a pseudo-terminal entered in the device
// table as COM1. The input is written to the master side, and the parser runs
// only once every byte is waiting on the slave side; so the library's waits
// can be 0 (a read takes what has arrived) and an input that ends early costs
// no silence. Whatever stays behind is flushed afterwards.
#pragma once

#include <sys/ioctl.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "doralex/doralex.h"
#include "support/pty_peer.h"

namespace fuzzline {

// Well below the pty's buffer, so writing an input never blocks.
constexpr std::size_t kMaxLineBytes = 2048;
constexpr int kPort = 0;

// Every wait a reader of the line uses, at 0.
inline dlx::LibraryTimings InstantTimings() {
  dlx::LibraryTimings t;
  t.commandAnswerMs = 0;
  t.frameByteMs = 0;
  t.pauseAfterAnswerMs = 0;
  t.restingReadMs = 0;
  t.busyWaitLimitMs = 0;
  t.flushLimitMs = 0;
  t.bfbReadMs = 0;
  t.bfbReceiveStepMs = 0;
  t.bfbOpenSettleMs = 0;
  t.bfbSpeedSettleMs = 0;
  t.bfbParitySettleMs = 0;
  t.eesBusyAnswerMs = 0;
  return t;
}

class Line {
 public:
  Line() : table_({{kPort, peer_.slavePath()}}) {
    dlx::InitLibrary(dlx::kInterfaceMajor, dlx::kInterfaceMinor);
    dlx::SetLibraryTimings(InstantTimings());
  }
  bool ok() const { return peer_.ok(); }

  // Puts the bytes on the line (at most kMaxLineBytes) and returns once they
  // are all waiting to be read (the pty hands them over asynchronously).
  void feed(const uint8_t* data, std::size_t size) const {
    size = std::min(size, kMaxLineBytes);
    peer_.send(testsupport::Bytes(data, data + size));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    int waiting = 0;
    while (ioctl(peer_.slave(), FIONREAD, &waiting) == 0 &&
           static_cast<std::size_t>(waiting) < size &&
           std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::yield();
    }
  }
  // Forgets what the parser left unread and what it sent.
  void flush() const {
    tcflush(peer_.slave(), TCIFLUSH);
    tcflush(peer_.master(), TCIFLUSH);
  }

 private:
  testsupport::PtyPeer peer_;
  testsupport::SerialTableFile table_;
};

}  // namespace fuzzline
