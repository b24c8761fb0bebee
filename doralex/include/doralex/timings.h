// Every wait and time-out of the update library in one record, in
// milliseconds. The values a default-constructed record holds are the
// product's; tests and diagnostics may shorten them with SetLibraryTimings
// (doralex.h). The phone's side of the protocols expects the product values:
// never ship other ones.
#pragma once

#include <cstdint>

namespace dlx {

struct LibraryTimings {
  // --- Loader line: block framing and the port layer -----------------------
  uint32_t commandAnswerMs = 1000;    // ACK to a command frame
  uint32_t frameByteMs = 100;         // each byte inside a phone frame
  uint32_t pauseAfterAnswerMs = 10;   // after every answer to a block
  uint32_t restingReadMs = 10;        // a port's read time-out between operations
  // After a busy byte 0x9B (or frames instead of an answer) the sender waits
  // without counting, but no longer than this; well above the phone's own
  // erase and any block write.
  uint32_t busyWaitLimitMs = 600000;
  // Flushing the input after an unknown byte ends after this long even when
  // the line never falls silent.
  uint32_t flushLimitMs = 10000;

  // --- Loader commands and signature negotiation ---------------------------
  uint32_t eraseAreaAnswerMs = 1000;         // 0x54
  uint32_t eraseBlockAnswerMs = 10000;       // 0x56
  uint32_t eraseNewConceptAnswerMs = 500000;  // 0x5B, progress frames included
  uint32_t negotiationInitAnswerMs = 100;    // 0x61 after the init
  uint32_t signatureBlockAnswerMs = 5000;    // ACK to each signature or hash-list block
  uint32_t signatureAnswerMs = 6000;         // 0x61 after the signature
  uint32_t hashListAnswerMs = 10000;         // 0x61 after the hash list

  // --- Update sequence -----------------------------------------------------
  uint32_t loaderCallRebootedMs = 30000;  // 0x31 from a phone the BFB session restarted
  uint32_t loaderCallManualMs = 3000;     // 0x31 after a manual start
  uint32_t loaderAnswerMs = 2000;         // 0x33, 0x22, 0xC3
  uint32_t loaderLongAnswerMs = 5000;     // 0xC9, 0xCA, 0x81, 0xCF, 0xB9
  uint32_t endOfTransmissionMs = 10000;   // 0x00
  uint32_t blockAnswerMs = 5000;          // ACK to each block of the software image
  uint32_t bgjAnswerMs = 1000;            // ACK to the BGJ block
  uint32_t stepPauseMs = 10;              // around the map information and the line time-outs
  uint32_t pauseBeforeTransferMs = 100;   // before the transfer setup 0xA0

  // --- BFB link and session ------------------------------------------------
  uint32_t bfbReadMs = 250;              // a BFB port's read time-out after opening
  uint32_t bfbReceiveStepMs = 50;        // each attempt of a frame receive
  uint32_t bfbOpenSettleMs = 100;        // after opening a BFB port
  uint32_t bfbSpeedSettleMs = 102;       // after a speed change
  uint32_t bfbParitySettleMs = 10;       // after a parity change
  uint32_t atAnswerMs = 500;             // before reading an AT answer
  uint32_t wakeDtrSettleMs = 55;         // after raising DTR for the boot ROM
  uint32_t wakeAnswerMs = 45;            // the boot ROM's 0xA0
  uint32_t wakeRetryPauseMs = 45;        // after a wrong wake-up answer
  uint32_t wakeAttemptPauseMs = 550;     // between the two wake-up attempts
  uint32_t bootAnswerMs = 20;            // each read of the boot block's 0xA5
  uint32_t eesBusyAnswerMs = 5000;       // the read after an EEPROM busy answer
  uint32_t settleBeforeVoltageMs = 1500;  // phone found, before asking its voltage
  uint32_t switchOffRoundMs = 500;       // between pings while the phone switches off
  uint32_t testPingPauseMs = 300;        // before each step of the new-software test
};

}  // namespace dlx
