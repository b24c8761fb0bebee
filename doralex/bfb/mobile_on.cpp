// Switching on a phone that is off: wake its boot ROM over DTR and hand it
// the boot block.
#include "doralex/doralex.h"
#include "doralex/bfb/boot_block.h"
#include "doralex/bfb/bfb_link.h"
#include "doralex/bfb/wait.h"

namespace dlx {
namespace {

constexpr uint8_t kWakeByte = 0x55;
constexpr uint8_t kWakeAnswer = 0xA0;
constexpr uint8_t kBootAnswer = 0xA5;
// These four bytes are written into the boot block at kBootParamOffsets before each send, so they
// replace whatever the table holds at those positions.
constexpr uint8_t kBootParams[4] = {0x02, 0x02, 0x80, 0x01};

// BootBlock() hands this array out by reference, and sendBootBlock patches it in place, so the
// parameter bytes remain in the table after the first send.
std::array<uint8_t, kBootBlockSize> bootBlock = {
    0xA5, 0x5A, 0xA5, 0xA5, 0xE6, 0x89, 0x46, 0x14, 0xD1, 0x90, 0xFF, 0x9A, 0xFE, 0x9B, 0xE6, 0x0C,
    0x09, 0x00, 0xE6, 0x8A, 0xBF, 0x04, 0xD1, 0x90, 0xE6, 0x0A, 0xF0, 0x0E, 0xE6, 0x8A, 0xAF, 0x04,
    0xB5, 0x4A, 0xB5, 0xB5, 0xE6, 0x00, 0x40, 0x00, 0xE7, 0xF0, 0x00, 0x00, 0xF7, 0xF0, 0x00, 0x02,
    0xE7, 0xF0, 0xFF, 0x00, 0xF7, 0xF0, 0x01, 0x02, 0xE6, 0x03, 0x03, 0x00, 0xE7, 0xF0, 0x00, 0x00,
    0xF7, 0xF0, 0x00, 0xF6, 0xE7, 0xF0, 0xFF, 0x00, 0xF7, 0xF0, 0x01, 0xF6, 0xE7, 0xF0, 0xFF, 0x00,
    0xF7, 0xF0, 0x02, 0xF6, 0xE7, 0xF0, 0xFF, 0x00, 0xF7, 0xF0, 0x03, 0xF6, 0xE6, 0xF0, 0x80, 0x00,
    0x74, 0xF0, 0xE0, 0xEF, 0xB7, 0x48, 0xB7, 0xB7};

// DTR wake-up: the boot ROM answers 0x55 with 0xA0. Two attempts of eight tries.
bool wakeBootRom(WHandle handle) {
  const LibraryTimings timings = GetLibraryTimings();
  for (int attempt = 0; attempt < 2; ++attempt) {
    // DTR stays raised for all eight tries of an attempt. It is lowered after the attempt, and
    // then wakeAttemptPauseMs passes before the second attempt starts.
    WComSetDtr(handle, true);
    WaitMs(timings.wakeDtrSettleMs);
    for (int tries = 0; tries < 8; ++tries) {
      WComPut(handle, kWakeByte);
      uint8_t answer = 0;
      // A timed-out read goes straight to clearing the port errors. A wrong answer byte first
      // waits wakeRetryPauseMs. Only the expected answer ends the loop early.
      if (WComGetWithTimeOut(handle, &answer, timings.wakeAnswerMs)) {
        if (answer == kWakeAnswer) {
          // DTR is lowered before success is reported, so the wake-up leaves it low on both
          // outcomes.
          WComSetDtr(handle, false);
          return true;
        }
        WaitMs(timings.wakeRetryPauseMs);
      }
      WComClearErrors(handle);
    }
    WComSetDtr(handle, false);
    WaitMs(timings.wakeAttemptPauseMs);
  }
  return false;
}

// The frame is a length byte, the block bytes, then the XOR of the block bytes only; for block
// bytes 0x01 and 0x03 the check byte is 0x02. A failed put abandons the frame at once.
bool sendBootBlock(WHandle handle) {
  std::array<uint8_t, kBootBlockSize>& block = BootBlock();
  for (int i = 0; i < 4; ++i) block[kBootParamOffsets[i]] = kBootParams[i];

  if (!WComPut(handle, static_cast<uint8_t>(kBootBlockSize))) return false;
  uint8_t check = 0;
  for (uint8_t byte : block) {
    if (!WComPut(handle, byte)) return false;
    check ^= byte;
  }
  if (!WComPut(handle, check)) return false;

  // At most three bytes are read, each with its own bootAnswerMs wait. Any byte other than the
  // boot answer is skipped and the next read is tried.
  for (int reads = 0; reads < 3; ++reads) {
    uint8_t answer = 0;
    if (WComGetWithTimeOut(handle, &answer, GetLibraryTimings().bootAnswerMs) && answer == kBootAnswer) return true;
  }
  return false;
}

}  // namespace

std::array<uint8_t, kBootBlockSize>& BootBlock() { return bootBlock; }

int WMobileOn(WHandle handle) {
  uint32_t remembered = 0;
  // If the current speed cannot be read, nothing on the port is changed.
  if (!WGetComConfiguration(handle, &remembered)) return 0;
  // The wake-up and the boot block are exchanged at 19200 with even parity.
  bool ready = WComConfigure(handle, 19200) && WComParity(handle, kParityEven);
  // Without a woken boot ROM there is nobody to take the boot block.
  bool booted = ready && wakeBootRom(handle) && sendBootBlock(handle);

  // The restore steps run even when booting failed. Each later call comes before `&& restored`, so
  // it still runs after an earlier restore step failed. Parity goes back to none, and the speed to
  // the remembered value.
  bool restored = WComSetDtr(handle, false) == 1;
  restored = WComParity(handle, kParityNone) == 1 && restored;
  restored = WComConfigure(handle, remembered) == 1 && restored;
  // 1 only when the phone was booted and all three restore steps returned 1.
  return booted && restored ? 1 : 0;
}

}  // namespace dlx
