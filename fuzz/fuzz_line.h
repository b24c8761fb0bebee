// A serial line for the fuzz targets: a pseudo-terminal entered in the device
// table as COM1, with the library's waits cut to a millisecond so that an
// input that ends early costs little. The input is written to the master side
// before the parser runs; whatever stays behind is flushed afterwards.
#pragma once

#include <termios.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "doralex/doralex.h"
#include "support/pty_peer.h"

namespace fuzzline {

// Well below the pty's buffer, so writing an input never blocks.
constexpr std::size_t kMaxLineBytes = 2048;
constexpr int kPort = 0;

inline dlx::LibraryTimings ShortTimings() {
  dlx::LibraryTimings t;
  t.commandAnswerMs = 1;
  t.frameByteMs = 1;
  t.pauseAfterAnswerMs = 0;
  t.restingReadMs = 1;
  t.busyWaitLimitMs = 5;
  t.flushLimitMs = 5;
  t.bfbReadMs = 1;
  t.bfbReceiveStepMs = 1;
  t.bfbOpenSettleMs = 0;
  t.bfbSpeedSettleMs = 0;
  t.bfbParitySettleMs = 0;
  t.eesBusyAnswerMs = 1;
  return t;
}

class Line {
 public:
  Line() : table_({{kPort, peer_.slavePath()}}) {
    dlx::InitLibrary(dlx::kInterfaceMajor, dlx::kInterfaceMinor);
    dlx::SetLibraryTimings(ShortTimings());
  }
  bool ok() const { return peer_.ok(); }

  // Puts the bytes on the line (at most kMaxLineBytes).
  void feed(const uint8_t* data, std::size_t size) const {
    size = std::min(size, kMaxLineBytes);
    peer_.send(testsupport::Bytes(data, data + size));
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
