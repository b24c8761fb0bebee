// The BFB session: prepares the phone in its normal software for the update
// (BfbPrepareUpdate) and finds it alive again afterwards (BfbTestNewSoftware).
// Its port error numbers carry the module tag wbfbstat.
#include <ctime>

#include "doralex/bfb/bfb_link.h"
#include "doralex/bfb/ees.h"
#include "doralex/bfb/wait.h"
#include "doralex/container.h"
#include "doralex/doralex.h"
#include "doralex/engine/bfb_requests.h"
#include "doralex/frame/errors.h"
#include "doralex/frame/library_state.h"
#include "doralex/frame/log.h"
#include "platform/system_time.h"

namespace dlx {
namespace {

// Every session here opens its port at this speed. The caller's speed goes only to the reboot
// request of the new concept.
constexpr uint32_t kBfbSpeed = 57600;
// Totals handed to the progress callbacks, with the step number out of this count.
constexpr int kPrepareSteps = 7;
constexpr int kTestSteps = 5;
// A phone that keeps answering pings after the switch-off request is given
// this many rounds (a pause and a ping each), so the session cannot hang on it.
constexpr int kSwitchOffRounds = 40;

// runPrepare goes Open → Ping → Settle or NextPing; NextPing → Settle, Failed or SwitchOn.
// SwitchOn → ThirdPing or Failed, and ThirdPing → Settle or Failed. Settle → Voltage → Ready,
// Failed or AwaitOff, and AwaitOff → Ready or Failed.
enum class State {
  Open = 0,
  Ping = 1,
  NextPing = 2,
  ThirdPing = 3,
  SwitchOn = 4,
  Voltage = 5,
  AwaitOff = 6,
  Failed = 7,
  Ready = 8,
  Settle = 9,
};

// Only step uses progress, and it counts out of kPrepareSteps, so BfbTestNewSoftware reports
// through its own callback instead.
struct Session {
  uint16_t channel;
  int port;
  WHandle handle = kInvalidWHandle;
  BfbProgressFn progress = nullptr;

  // progress must be set; BfbPrepareUpdate checks it before any step runs.
  void step(int number) const { progress(channel, kPrepareSteps, number); }
  // Records the failing step on the port and its library error on the channel.
  void fail(int32_t number, ErrorCode code,
            CallerLine where = CallerLine::here()) const {
    Failure(port, channel, where).step(number, Module::wbfbstat).error(code);
  }
  void log(const char* line) const { LogMessage(channel, 1, kLogBfb, "%s", line); }
};

void logBanner(uint16_t channel) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  platform::LocalTime(now, &local);
  const char* rule = "********************************************************\n";
  LogMessage(channel, 2, kLogBfb, "%s", rule);
  LogMessage(channel, 2, kLogBfb, "Starting new Update \n");
  // tm_mon counts from 0 and tm_year from 1900, hence the corrections.
  LogMessage(channel, 2, kLogBfb, "on : %02d.%02d.%04d , %02d:%02d:%02d\n", local.tm_mday,
             local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec);
  LogMessage(channel, 2, kLogBfb, "%s", rule);
}

// The host compares the phone's software with the file's; 0 refuses.
bool earlyCheckAccepts(const Session& s, InfoFn info) {
  // The file side is formatted from the parsed header and the phone side is read over the link.
  // The callback sees both.
  ProductInfo file{};
  FormatProductInfo(&file);
  ProductInfo phone{};
  ReadPhoneProductInfo(s.handle, s.channel, &phone);
  return info(s.channel, &phone, &file) != 0;
}

// Whether the phone's software may take the new concept in update mode 2.
int putCountResult(const Session& s) {
  // 0 when the request fails, with BfbPutCountRequestFailed recorded; otherwise the result of
  // PutCountAllowsNewConcept.
  PutCount putCount;
  if (!RequestPutCount(s.handle, &putCount)) {
    AddLibraryError(s.channel, ErrorCode::BfbPutCountRequestFailed);
    return 0;
  }
  LogMessage(s.channel, 1, kLogBfb, "BFB : Directory: %s putcount : %ld\n", putCount.directory,
             static_cast<long>(putCount.count));
  return PutCountAllowsNewConcept(putCount);
}

// Leaves the status record for the loader and restarts the phone into it.
State newConceptStep(const Session& s, uint32_t speed) {
  s.log("BFB : starting new Update-Concept\n");
  uint8_t previous[kEesRecordSize] = {};
  // The previous record counts only when the read returned 1. A valid record with a non-zero last
  // status stops the update here.
  bool valid = EesReadRecord(s.handle, previous) == 1;
  if (valid && EesLastStatus() != 0) {
    s.fail(104, ErrorCode::BfbNewConceptNoAnswer);
    return State::Failed;
  }
  uint8_t record[kEesRecordSize];
  // Without a valid previous record, ComposeStatusRecord gets nullptr.
  ComposeStatusRecord(GetXbiHeaderInfo(), valid ? previous : nullptr, record);
  if (!EesWriteRecord(s.handle, record)) {
    s.fail(104, ErrorCode::BfbNewConceptNoAnswer);
    return State::Failed;
  }
  // A failed reboot request records both its own error and the step failure.
  if (!RequestCustomerReboot(s.handle, speed)) {
    AddLibraryError(s.channel, ErrorCode::BfbRebootRequestFailed);
    s.fail(104, ErrorCode::BfbNewConceptNoAnswer);
    return State::Failed;
  }
  // On success the port is marked rebooted, the last step is reported and the fallback flag is
  // cleared.
  SetPortMode(s.channel, kPortModeRebooted);
  s.step(7);
  SetFallbackFlag(s.channel, false);
  return State::Ready;
}

State voltageState(const Session& s, uint16_t* voltageMv, uint32_t speed) {
  s.log("BFB : getting voltage\n");
  s.step(5);
  uint16_t voltage = RequestVoltage(s.handle);
  // The voltage is handed back before any check, so the caller has it even when a later step
  // fails.
  if (voltageMv) *voltageMv = voltage;

  InfoFn info = GetInfoCallback();
  // The early check runs only with an info callback whose timing is 0.
  if (info && GetInfoCallbackTiming() == 0) {
    s.log("BFB : early consistence check\n");
    s.step(6);
    if (!earlyCheckAccepts(s, info)) return State::Failed;
  }

  // Only update mode 2 asks for the put count; every other mode counts as allowed.
  int allowed = GetUpdateMode() == 2 ? putCountResult(s) : 1;
  if (UsesNewConcept(s.channel)) {
    if (allowed == 1) return newConceptStep(s, speed);
    SetFallbackFlag(s.channel, true);
    // UsesNewConcept is asked again after the fallback flag is set. If it still holds, the step
    // fails; otherwise the phone is switched off as on the old path.
    if (UsesNewConcept(s.channel)) {
      s.fail(104, ErrorCode::BfbNewConceptNoAnswer);
      return State::Failed;
    }
    WMobileOff(s.handle);
    return State::AwaitOff;
  }
  s.log("BFB : switching mobile off\n");
  WMobileOff(s.handle);
  return State::AwaitOff;
}

State runPrepare(Session& s, uint16_t* voltageMv, uint32_t speed) {
  State state = State::Open;
  // Counts the pings answered while waiting in AwaitOff.
  int offRounds = 0;
  while (state != State::Ready && state != State::Failed) {
    switch (state) {
      case State::Open:
        s.log("BFB : opening comport\n");
        // The handle is kept in the session so that BfbPrepareUpdate closes it whatever state the
        // run ends in.
        s.handle = WComOpen(s.port, kBfbSpeed);
        if (s.handle == kInvalidWHandle) {
          s.fail(101, ErrorCode::BfbPortNotOpened);
          state = State::Failed;
        } else {
          s.step(1);
          state = State::Ping;
        }
        break;
      case State::Ping:
        s.log("BFB : pinging mobile\n");
        if (WPingMobile(s.handle)) {
          state = State::Settle;
        } else {
          s.log("BFB : setting BFB-Mode\n");
          // After an unanswered first ping, BFB mode is set and NextPing tries once more.
          WSetBfbMode(s.handle);
          state = State::NextPing;
        }
        break;
      case State::NextPing:
        s.log("BFB : next ping \n");
        s.step(2);
        if (WPingMobile(s.handle)) {
          state = State::Settle;
        } else if (UsesNewConcept(s.channel)) {
          SetPortMode(s.channel, kPortModeManualStart);
          s.fail(102, ErrorCode::BfbPingFailed);
          state = State::Failed;
        } else {
          state = State::SwitchOn;
        }
        break;
      case State::SwitchOn:
        s.log("BFB : switching on mobile\n");
        s.step(3);
        // WMobileOn returns 1 only when booting and restoring the port both succeeded.
        if (WMobileOn(s.handle)) {
          state = State::ThirdPing;
        } else {
          SetPortMode(s.channel, kPortModeSwitchOnFailed);
          s.fail(103, ErrorCode::BfbSwitchOnFailed);
          state = State::Failed;
        }
        break;
      case State::ThirdPing:
        s.log("BFB : 3d ping\n");
        s.step(4);
        if (WPingMobile(s.handle)) {
          state = State::Settle;
          break;
        }
        s.log("BFB : setting BFB-Mode\n");
        // The third ping gets one more BFB-mode attempt before the session fails.
        WSetBfbMode(s.handle);
        if (WPingMobile(s.handle)) {
          state = State::Settle;
        } else {
          s.fail(102, ErrorCode::BfbPingFailed);
          state = State::Failed;
        }
        break;
      case State::Settle:
        // Every path into Voltage passes through this pause.
        WaitMs(GetLibraryTimings().settleBeforeVoltageMs);
        state = State::Voltage;
        break;
      case State::Voltage:
        state = voltageState(s, voltageMv, speed);
        break;
      case State::AwaitOff:
        s.log("BFB : pinging and waiting for switching off\n");
        // A phone that no longer answers has switched off, and the session is ready. If it keeps
        // answering, the 40th answered ping fails the step after 39 pauses.
        if (!WPingMobile(s.handle)) {
          s.log("BFB : now ready\n");
          s.step(7);
          SetPortMode(s.channel, kPortModeRebooted);
          state = State::Ready;
        } else if (++offRounds == kSwitchOffRounds) {
          s.fail(104, ErrorCode::BfbNotReady);
          state = State::Failed;
        } else {
          WaitMs(GetLibraryTimings().switchOffRoundMs);
        }
        break;
      // Not reached inside the loop, whose condition ends on these states.
      case State::Failed:
      case State::Ready:
        break;
    }
  }
  return state;
}

}  // namespace

int BfbPrepareUpdate(uint16_t channel, int port, uint16_t* voltageMv, uint32_t speed) {
  // Zeroed first, so the voltage reads 0 when the session fails before measuring it.
  if (voltageMv) *voltageMv = 0;
  Session s{channel, port};
  s.progress = GetBfbProgressCallback();
  if (!s.progress) {
    // Fails before the port mode or the log is touched.
    s.fail(100, ErrorCode::BfbNoCallbacks);
    return 0;
  }
  SetPortMode(channel, kPortModeBfbRunning);
  logBanner(channel);

  SetFallbackFlag(channel, false);
  uint32_t fileType = GetXbiHeaderInfo().file_type;
  // For other file types, update mode 1 refuses the file and mode 2 falls back to the old concept.
  if (fileType != 0 && fileType != 3) {  // neither "MobSw" nor "Code Only"
    if (GetUpdateMode() == 1) {
      s.fail(105, ErrorCode::BfbFileNotForNewConcept);
      return 0;
    }
    if (GetUpdateMode() == 2) SetFallbackFlag(channel, true);
  }

  State end = runPrepare(s, voltageMv, speed);
  // A port that was opened is closed on every outcome.
  if (s.handle != kInvalidWHandle) {
    s.log("BFB : Closing comport\n");
    WComClose(s.handle);
  }
  s.log(end == State::Ready ? "BFB : ready and true\n" : "BFB : ready and false\n");
  return end == State::Ready ? 1 : 0;
}

int BfbTestNewSoftware(uint16_t channel, int port) {
  Session s{channel, port};
  TestProgressFn progress = GetTestProgressCallback();
  if (!progress) {
    s.fail(100, ErrorCode::BfbNoCallbacks);
    return 0;
  }

  bool success = false;
  s.handle = WComOpen(port, kBfbSpeed);
  if (s.handle == kInvalidWHandle) {
    s.fail(101, ErrorCode::BfbPortNotOpened);
  } else {
    progress(channel, kTestSteps, 1);
    // The new concept starts by pinging, while the old concept first switches the phone on. The
    // states used are 1, 2, 4 and 6.
    int state = UsesNewConcept(channel) ? 1 : 4;
    bool running = true;
    while (running) {
      switch (state) {
        case 1:
          // Each ping and the switch-off are preceded by testPingPauseMs.
          WaitMs(GetLibraryTimings().testPingPauseMs);
          progress(channel, kTestSteps, 2);
          if (WPingMobile(s.handle)) {
            state = 6;
          } else {
            WSetBfbMode(s.handle);
            state = 2;
          }
          break;
        case 2:
          WaitMs(GetLibraryTimings().testPingPauseMs);
          progress(channel, kTestSteps, 3);
          if (WPingMobile(s.handle)) {
            state = 6;
          } else {
            s.fail(102, ErrorCode::BfbPingFailed);
            running = false;
          }
          break;
        case 4:
          if (WMobileOn(s.handle)) {
            state = 1;
          } else {
            s.fail(103, ErrorCode::BfbSwitchOnFailed);
            running = false;
          }
          break;
        // Reached only through state 6.
        default:  // 6: the phone answers; switch it off
          WaitMs(GetLibraryTimings().testPingPauseMs);
          progress(channel, kTestSteps, 4);
          WMobileOff(s.handle);
          success = true;
          running = false;
          break;
      }
    }
  }

  // The final step is reported on every outcome, a failed open included.
  progress(channel, kTestSteps, 5);
  if (s.handle != kInvalidWHandle) WComClose(s.handle);
  return success ? 1 : 0;
}

// A bare ping with no session, progress or recorded error. It returns 0 when the port cannot be
// opened, otherwise the ping result, and the port is closed again.
int BfbPingMobile(int port) {
  const WHandle handle = WComOpen(port, kBfbSpeed);
  if (handle == kInvalidWHandle) return 0;
  const int answered = WPingMobile(handle);
  WComClose(handle);
  return answered;
}

}  // namespace dlx
