// Block framing of the flash-loader protocol on top of the serial port layer.
#include "doralex/doralex.h"
#include "doralex/serial/block_framing.h"

#include <atomic>
#include <chrono>
#include <cstring>

#include "doralex/frame/errors.h"
#include "doralex/frame/log.h"
#include "doralex/serial/port_layer.h"
#include "platform/serial_device.h"

namespace dlx {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxAttempts = 5;

// Per port: the frame record that receives the phone's frames.
LoaderFrame portFrames[kPortCount];
// Written by the update thread before the waits that use it; atomics because
// successive update threads register in turn.
std::atomic<FrameHandler> handlers[256];

int receiveValue(int port, uint8_t* value, uint32_t timeoutMs, bool recordTimeOut);

uint32_t FrameByteMs() { return GetLibraryTimings().frameByteMs; }

// The loader's time between blocks, counted from the moment its answer came:
// the handling of the answer is part of the pause, not added to it.
void PauseAfterAnswer(Clock::time_point answered) {
  const auto pause = std::chrono::milliseconds(GetLibraryTimings().pauseAfterAnswerMs);
  platform::SleepUntil(answered + pause);
}

const char* statusName(int status) {
  switch (status) {
    case ReceiveOk: return "ReceiveOk";
    case ReceiveTimeOut: return "ReceiveTimeOut";
    case MobileError: return "MobileError";
    case SerialError: return "SerialError";
    case CmdBlockReceived: return "CmdBlockReceived";
    case ChkError: return "ChkError";
    case UnknownChar: return "UnknownChar";
    default: return "unknown";
  }
}

int refuseOversizedBlock(int port) {
  Failure(port).step(7, Module::wseril2).error(ErrorCode::BlockTooLong);
  return 0;
}

// Reads `count` bytes of a frame, each within the inner wait, into `into`
// (nullptr discards them). False when a read fails.
bool readFrameBytes(int port, uint8_t* into, int count) {
  const uint32_t waitMs = FrameByteMs();
  for (int i = 0; i < count; ++i) {
    uint8_t byte = 0;
    if (!ComReadByteTimed(port, &byte, waitMs)) return false;
    if (into) into[i] = byte;
  }
  return true;
}

}  // namespace

int SendFrame(int port, uint8_t mi, uint8_t paramCount, const uint8_t* params) {
  LogMessage(FindChannel(port), 2, kLogSerial, "Sende Block mit MI: %02X\n", mi);
  if (paramCount > kMaxBlockData - 1) return refuseOversizedBlock(port);
  uint8_t block[kMaxBlockData + 5];
  block[0] = block[1] = block[2] = 0xFF;
  block[3] = static_cast<uint8_t>(paramCount + 1);
  block[4] = mi;
  if (paramCount > 0) std::memcpy(block + 5, params, paramCount);
  uint8_t checksum = 0;
  for (int i = 0; i < 5 + paramCount; ++i) checksum ^= block[i];
  block[5 + paramCount] = checksum;
  uint32_t sent = 0;
  return SendBlock(port, block, GetLibraryTimings().commandAnswerMs, &sent);
}

int SendBlock(int port, const uint8_t* block, uint32_t answerTimeoutMs, uint32_t* bytesSent) {
  const uint16_t channel = FindChannel(port);
  const uint8_t length = block[3];
  if (length > kMaxBlockData) return refuseOversizedBlock(port);
  const uint32_t blockBytes = length + 5u;

  int attempts = 0;
  bool send = true;
  bool busy = false;
  // Since when the sender has waited without counting (busy phone, or
  // frames instead of an answer); bounded by the busy-wait limit.
  bool waitingUncounted = false;
  Clock::time_point uncountedSince{};

  auto logAfterSending = [&] {
    LogMessage(channel, 2, kLogSerial, "After sending %d Bytes, Adress:%02X%02X%02X \n",
               static_cast<int>(blockBytes), block[0], block[1], block[2]);
  };
  auto retry = [&] {
    send = true;
    busy = false;
    waitingUncounted = false;
    ++attempts;
  };
  // True while an uncounted wait may go on; false once it has run too long
  // (or the device is gone), and the attempt then counts as a time-out.
  auto mayWaitUncounted = [&] {
    if (ComLineFailed(port)) return false;
    if (!waitingUncounted) {
      waitingUncounted = true;
      uncountedSince = Clock::now();
      return true;
    }
    return Clock::now() - uncountedSince < std::chrono::milliseconds(GetLibraryTimings().busyWaitLimitMs);
  };

  do {
    if (send) {
      LogMessage(channel, 3, kLogSerial, "Sende %d Bytes, Adress:%02X%02X%02X \n",
                 static_cast<int>(blockBytes), block[0], block[1], block[2]);
      ComWriteBlock(port, block, blockBytes);
      send = false;
    }
    uint8_t value = 0;
    // A busy phone's silence is expected: the whole busy wait is one event,
    // recorded once when it runs out, not a time-out entry per read.
    const int status = receiveValue(port, &value, answerTimeoutMs, !busy);
    Clock::time_point answered = Clock::now();
    if (bytesSent) *bytesSent = blockBytes;
    LogMessage(channel, 3, kLogSerial, "Empfangen : %s Byte : %02Xh\n", statusName(status), value);

    switch (status) {
      case ReceiveOk:
        if (value == kAck) {
          PauseAfterAnswer(answered);
          return 1;
        }
        if (value == kNak) {
          retry();
        } else if (value == kBusy) {
          busy = true;
          if (!mayWaitUncounted()) retry();
        } else {
          logAfterSending();
          LogMessage(channel, 2, kLogSerial, "unknown Byte %02X received\n", value);
          Failure(port).error(ErrorCode::UnknownAnswerByte, {static_cast<uint32_t>(value)});
          retry();
        }
        break;
      case ReceiveTimeOut:
        if (busy && mayWaitUncounted()) break;
        if (busy) Failure(port).error(ErrorCode::AnswerTimeOut);
        logAfterSending();
        LogMessage(channel, 2, kLogSerial, "Receive-Timeout, nothing received\n");
        retry();
        break;
      case CmdBlockReceived:
        logAfterSending();
        LogMessage(channel, 2, kLogSerial, "Cmd-Block-Received\n");
        if (!mayWaitUncounted()) retry();
        break;
      case UnknownChar: {
        logAfterSending();
        LogMessage(channel, 2, kLogSerial, "unknown character received, now flushing inbuf\n");
        // Until the line falls silent, but a line that never stops talking
        // must not hold the sender: the flush ends at its time limit.
        const Clock::time_point flushEnd =
            Clock::now() + std::chrono::milliseconds(GetLibraryTimings().flushLimitMs);
        long reads = 0;
        uint8_t discard = 0;
        bool more = true;
        while (more && Clock::now() < flushEnd) {
          more = ComReadByteTimed(port, &discard, answerTimeoutMs) != 0;
          ++reads;
        }
        LogMessage(channel, 2, kLogSerial, "had to read %ld characters to flush buffer\n", reads);
        answered = Clock::now();  // the pause follows the whole garbled answer
        retry();
        break;
      }
      default:
        logAfterSending();
        LogMessage(channel, 2, kLogSerial,
                   "unknown retval %d from ReceiveValue Value received = %02Xh\n", status, value);
        Failure(port).error(ErrorCode::UnknownReceiveStatus,
                            {static_cast<int32_t>(status), static_cast<uint32_t>(value)});
        retry();
        break;
    }
    PauseAfterAnswer(answered);
  } while (attempts < kMaxAttempts);

  LogMessage(channel, 2, kLogSerial, "aborting due to communication-error\n");
  Failure(port).error(ErrorCode::TransmissionAborted);
  return 0;
}

int ReceiveValue(int port, uint8_t* value, uint32_t timeoutMs) {
  return receiveValue(port, value, timeoutMs, true);
}

namespace {

// ReceiveValue; a time-out adds its error only with `recordTimeOut`.
int receiveValue(int port, uint8_t* value, uint32_t timeoutMs, bool recordTimeOut) {
  uint8_t byte = 0;
  if (!ComReadByteTimed(port, &byte, timeoutMs)) {
    if (recordTimeOut) Failure(port).error(ErrorCode::AnswerTimeOut);
    return ReceiveTimeOut;
  }
  if (value) *value = byte;
  switch (byte) {
    case kAck:
    case kNak:
    case kA5:
    case kBusy:
      return ReceiveOk;
    case 0xFF: {
      LoaderFrame& frame = portFrames[port];  // the read above proved the port valid
      if (ReceiveFrame(port, &frame, 2, timeoutMs) != CmdBlockReceived) return SerialError;
      DispatchFrame(port, frame);
      return CmdBlockReceived;
    }
    default:
      Failure(port).error(ErrorCode::UnknownCharacter);
      return UnknownChar;
  }
}

}  // namespace

int ReceiveFrame(int port, LoaderFrame* frame, int preambleMode, uint32_t timeoutMs) {
  const uint16_t channel = FindChannel(port);
  int missing = preambleMode == 2 ? 2 : 3;
  bool seenFF = preambleMode == 2;
  const uint32_t innerWaitMs = FrameByteMs();
  const uint32_t firstWaitMs = seenFF ? innerWaitMs : timeoutMs;
  // Stray bytes are skipped, but not for longer than the first wait: a line
  // that keeps delivering garbage ends the search like silence would.
  const Clock::time_point strayDeadline =
      Clock::now() + std::chrono::milliseconds(firstWaitMs > innerWaitMs ? firstWaitMs
                                                                          : innerWaitMs);
  LogMessage(channel, 2, kLogSerial, "FF-count = %d\n", missing);

  while (missing > 0) {
    const uint32_t waitMs = seenFF ? innerWaitMs : timeoutMs;
    LogMessage(channel, 2, kLogSerial, "Warte %d ms\n", static_cast<int>(waitMs));
    uint8_t byte = 0;
    const bool got = ComReadByteTimed(port, &byte, waitMs) != 0;
    if (got && byte == 0xFF) {
      LogMessage(channel, 2, kLogSerial, "FF empfangen\n");
      seenFF = true;
      --missing;
      continue;
    }
    if (got && Clock::now() < strayDeadline) {
      LogMessage(channel, 2, kLogSerial, "Different char %02X received , but beeing lazy ...\n",
                 byte);
      continue;
    }
    LogMessage(channel, 2, kLogSerial, "Timeout beim Warten auf FF\n");
    Failure(port).error(ErrorCode::PreambleTimeOut);
    return ReceiveTimeOut;
  }

  uint8_t length = 0;
  if (!readFrameBytes(port, &length, 1)) {
    Failure(port).error(ErrorCode::SerialLineFailed);
    return SerialError;
  }
  LogMessage(channel, 2, kLogSerial, "Len %d empfangen\n", length);
  if (length == 0 || length > kMaxBlockData + 1) {
    // It does not fit the frame record: take what the phone announced off the
    // line (MI, data and checksum) and reject the frame.
    readFrameBytes(port, nullptr, length + 1);
    Failure(port).error(ErrorCode::FrameUnreadable);
    return SerialError;
  }

  uint8_t mi = 0;
  uint8_t data[kMaxBlockData];
  const int dataLength = length - 1;
  uint8_t checksum = 0;
  if (!readFrameBytes(port, &mi, 1)) {
    Failure(port).error(ErrorCode::SerialLineFailed);
    return SerialError;
  }
  LogMessage(channel, 2, kLogSerial, "Message-ID %02X empfangen\n", mi);
  if (!readFrameBytes(port, data, dataLength)) {
    Failure(port).error(ErrorCode::SerialLineFailed);
    return SerialError;
  }
  LogMessage(channel, 3, kLogSerial, "Receiving Data : ");
  for (int i = 0; i < dataLength; ++i) LogMessage(channel, 3, kLogSerial, "%02X ", data[i]);
  LogMessage(channel, 3, kLogSerial, "\n");
  if (!readFrameBytes(port, &checksum, 1)) {
    LogMessage(channel, 2, kLogSerial, "Serial-Err\n");
    Failure(port).error(ErrorCode::SerialLineFailed);
    return SerialError;
  }
  LogMessage(channel, 2, kLogSerial, "XOR %02X\n", checksum);

  // Bytes the frame did not bring read as 0, never as a field of an earlier frame.
  frame->mi = mi;
  frame->length = static_cast<uint8_t>(dataLength);
  std::memcpy(frame->data, data, static_cast<std::size_t>(dataLength));
  std::memset(frame->data + dataLength, 0, sizeof frame->data - static_cast<std::size_t>(dataLength));

  uint8_t expected = static_cast<uint8_t>(0xFF ^ length ^ mi);
  for (int i = 0; i < dataLength; ++i) expected ^= data[i];
  if (expected != checksum) {
    LogMessage(channel, 2, kLogSerial, "CheckSumm-Err\n");
    Failure(port).error(ErrorCode::FrameChecksumWrong);
    return ChkError;  // no NAK: the phone sends the frame again
  }
  ComWriteByte(port, kAck);
  return CmdBlockReceived;
}

int WaitForMessage(int port, LoaderFrame* frame, uint8_t expectedMi, uint32_t timeoutMs) {
  if (!ComPortIndexValid(port)) {
    ComReadByte(port, nullptr);  // records "not open" like every operation on such a port
    Failure(port).error(ErrorCode::FrameWaitFailed);
    return 0;
  }
  LoaderFrame& received = portFrames[port];
  // The whole wait ends at the caller's time-out: frames a handler lets pass
  // (erase progress) must not keep a loader that never stops talking in it.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0 ||
        ReceiveFrame(port, &received, 3, static_cast<uint32_t>(left)) != CmdBlockReceived) {
      Failure(port).error(ErrorCode::FrameWaitFailed);
      return 0;
    }
    if (received.mi == expectedMi) {
      if (frame) *frame = received;
      return 1;
    }
    if (DispatchFrame(port, received) == 0) return 0;
  }
}

int WaitForAnswer(int port, LoaderFrame* frame, uint8_t expectedMi, uint8_t minLength,
                  uint32_t timeoutMs) {
  LoaderFrame answer{};
  if (!WaitForMessage(port, &answer, expectedMi, timeoutMs)) return 0;
  if (answer.length < minLength) {
    LogMessage(FindChannel(port), 2, kLogSerial, "Answer %02X too short: %d of %d bytes\n",
               expectedMi, answer.length, minLength);
    Failure(port).error(ErrorCode::FrameWaitFailed);
    return 0;
  }
  if (frame) *frame = answer;
  return 1;
}

int RegisterHandler(uint8_t mi, FrameHandler handler) {
  handlers[mi].store(handler);
  return 1;
}

int DispatchFrame(int port, const LoaderFrame& frame) {
  FrameHandler handler = handlers[frame.mi].load();
  if (!handler) return 0;
  return handler(port, frame.mi, frame.length, frame.data);
}

}  // namespace dlx
