#include "doralex/doralex.h"
#include "host/callbacks.h"
#include "host/error_text.h"
#include "host/host_threads.h"
#include "host/host_timings.h"
#include "host/modem_manager_guard.h"
#include "host/phone_change.h"
#include "host/phone_preparation.h"
#include "host/phone_probe.h"
#include "host/port_claim.h"
#include "host/port_discovery.h"
#include "host/trace.h"
#include "platform/serial_device_table.h"
#include "texts/text_lines.h"

namespace {

constexpr uint16_t kChannel = kUpdateChannel;
constexpr uint32_t kFastSpeed = 115200;
constexpr uint32_t kTransferTotalUntilKnown = 62000;

// What the worker tells the view, as (wParam, lParam).
enum WorkerNotice : int {
  kSearchEnded = 3,      // lParam: 1 no phone, 2 battery low, 3 BFB check failed
  kStartRefused = 4,
  kUpdateFailed = 6,
  kTestFailed = 7,
  kUpdateSucceeded = 8,
};

void progress(float value) { progressPercent.store(value, std::memory_order_relaxed); }

uint32_t fastestSpeed(int port) { return dlx::ProbeComPort(port, kFastSpeed) == 1 ? kFastSpeed : kSearchSpeed; }

// The worker's last word: the span in which the phone is being changed ends
// with it (when it had begun), and the view is told.
void finalNotice(NotificationSink* view, int code, intptr_t detail) {
  endPhoneChange(code, detail);
  view->postHostNotify(code, detail);
}

// A port whose device was found changed at an open explains the failure better
// than the library's open error can: it takes the second error line.
std::string changedDeviceLineOr(std::string secondLine) {
  const std::optional<std::string> changed = platform::ChangedDevice(portIndex.load(std::memory_order_relaxed));
  if (!changed) return secondLine;
  HOST_TRACE("%s\r\n", changed->c_str());
  return *changed;
}

// The library's latest error as the error lines, the container released, the view told.
int failWithLibraryError(NotificationSink* view, int code, intptr_t detail, std::string secondLine = {}) {
  composeErrorText(kChannel);
  setErrorLine2(changedDeviceLineOr(std::move(secondLine)));
  dlx::ReleaseXbiContainer();
  finalNotice(view, code, detail);
  return 0;
}

// The battery rule's refusal: the error lines, the container released, the view told.
void refuseLowBattery(NotificationSink* view, uint16_t voltage) {
  setErrorLine1(textLine(45));
  setErrorLine2(voltageText(voltage));
  dlx::ReleaseXbiContainer();
  finalNotice(view, kSearchEnded, 2);
}

// The BFB session of an attempt: reads the phone and, unless the information
// callback refuses it, prepares it. The voltage read (0 when none) in `voltage`.
int preparePhone(int port, ProbedMode mode, uint32_t speed, uint16_t* voltage) {
  beginPreparation(mode);
  const int prepared = dlx::BfbPrepareUpdate(kChannel, port, preparationVoltage(), speed);
  *voltage = *preparationVoltage();
  return prepared;
}

// True when the update may start; otherwise the view has been told why not.
bool manualPreCheck(NotificationSink* view) {
  const int port = portIndex.load(std::memory_order_relaxed);
  keepModemManagerOff(port);
  updateSpeed.store(fastestSpeed(port), std::memory_order_relaxed);
  uint16_t voltage = 0;
  if (preparePhone(port, ProbedMode::kAtCommands, updateSpeed.load(std::memory_order_relaxed), &voltage) == 1) {
    HOST_TRACE("Pre Check Success!\r\n");
  } else {
    // A phone that stays silent is switched on by its owner; the update waits for it.
    HOST_TRACE("Pre Check No Success!\r\n");
  }
  // A phone that told its voltage keeps the battery rule on this road too:
  // only one that could not be read (switched off, in its loader) goes on without it.
  if (preparationRefusal() == PreparationRefusal::kBattery) {
    phoneVoltage.store(voltage, std::memory_order_relaxed);
    refuseLowBattery(view, voltage);
    return false;
  }
  hostSleepMs(hostTimings().manualPreCheckWaitMs);
  UpdateStep.store(StepManualOnOff, std::memory_order_relaxed);
  repaintRequested.store(true, std::memory_order_release);
  return true;
}

}  // namespace

bool probeForPhone(ProbedMode* mode) {
  bool found = false;
  // Adapters plugged in (or pulled) since the table was last read count.
  refreshComPorts();
  const int onlyPort = searchOnlyPort.load(std::memory_order_relaxed);
  const int ports = onlyPort >= 0 ? 1 : portCount.load(std::memory_order_relaxed);
  const float stepWidth = ports > 0 ? 100.0f / static_cast<float>(ports) : 100.0f;
  HOST_TRACE("Looking for mobile.\r\n");
  for (int port = 0; port < dlx::kPortCount; ++port) {
    if (!portPresent[port].load(std::memory_order_relaxed) || found) continue;
    if (onlyPort >= 0 && port != onlyPort) continue;
    if (claimPortForSearch(port)) {
      keepModemManagerOff(port);
      found = ProbePhone(port, kSearchSpeed, mode);
    }
    progress(progressPercent.load(std::memory_order_relaxed) + stepWidth);
  }
  return found;
}

namespace {

// True when the update may start; otherwise the view has been told why not.
bool searchPhone(NotificationSink* view) {
  phoneVoltage.store(0, std::memory_order_relaxed);
  progress(0);
  eraseTotal.store(0, std::memory_order_relaxed);
  transferTotal.store(0, std::memory_order_relaxed);
  ProbedMode mode = ProbedMode::kAtCommands;
  const bool found = probeForPhone(&mode);
  if (found) {
    const int port = portIndex.load(std::memory_order_relaxed);
    const uint32_t speed = fastestSpeed(port);
    uint16_t voltage = 0;
    const int prepared = preparePhone(port, mode, speed, &voltage);
    phoneVoltage.store(voltage, std::memory_order_relaxed);
    // A low battery goes on to its own refusal below, with the search's trace.
    if (prepared != 1 && preparationRefusal() != PreparationRefusal::kBattery) {
      failWithLibraryError(view, kSearchEnded, 3, voltageText(voltage));
      return false;
    }
  }
  progress(100);

  const uint16_t voltage = phoneVoltage.load(std::memory_order_relaxed);
  const int port = portIndex.load(std::memory_order_relaxed);
  if (voltage > 0) {
    HOST_TRACE("Mobile found at COM%d with %dBaud.\r\n", port + 1, static_cast<int>(updateSpeed.load()));
    HOST_TRACE("Mobile Voltage: %dmV.\r\n\r\n", static_cast<int>(voltage));
  } else if (found) {
    HOST_TRACE("Mobile found at COM%d with %dBaud.\r\n", port + 1, static_cast<int>(updateSpeed.load()));
  } else {
    HOST_TRACE("No Mobile found!\r\n");
  }
  hostSleepMs(hostTimings().searchResultWaitMs);

  if (voltage < kMinimumVoltageMv) {
    if (voltage == 0) {
      // The container stays read: the view offers a manual start.
      setErrorLine1({});
      setErrorLine2({});
      finalNotice(view, kSearchEnded, 1);
    } else {
      refuseLowBattery(view, voltage);
    }
    return false;
  }

  updateSpeed.store(fastestSpeed(port), std::memory_order_relaxed);
  UpdateStep.store(StepMobileFound, std::memory_order_relaxed);
  repaintRequested.store(true, std::memory_order_release);
  return true;
}

int runUpdate(NotificationSink* view) {
  progressPhase.store(0, std::memory_order_relaxed);
  transferTotal.store(kTransferTotalUntilKnown, std::memory_order_relaxed);
  if (phoneVoltage.load(std::memory_order_relaxed) > 0 || manualMode.load(std::memory_order_relaxed)) {
    HOST_TRACE("Begin transmission with %dBaud.\r\n", static_cast<int>(updateSpeed.load()));
  }
  // A manual start changes the phone from the loader's connection on; the
  // normal path entered the span before the status record was written.
  if (!beginPhoneChange()) {
    // The program is ending on a signal that came before: nothing is started,
    // and the front end still hears how the worker ended.
    setErrorLine1({});
    setErrorLine2({});
    dlx::ReleaseXbiContainer();
    finalNotice(view, kStartRefused, 1);
    return 0;
  }
  dlx::InstallUpdateCallbacks(hostUpdateCallbacks());
  const int port = portIndex.load(std::memory_order_relaxed);
  if (dlx::StartUpdate(kChannel, port, updateSpeed.load(std::memory_order_relaxed)) != 1) {
    return failWithLibraryError(view, kStartRefused, 1);
  }

  while (!updateFailed.load(std::memory_order_acquire) && !updateSucceeded.load(std::memory_order_acquire)) {
    hostSleepMs(hostTimings().updatePollMs);
  }
  if (updateFailed.load(std::memory_order_acquire)) {
    return failWithLibraryError(view, kUpdateFailed, 1);
  }

  progress(98);
  if (dlx::BfbTestNewSoftware(kChannel, port) != 1) {
    return failWithLibraryError(view, kTestFailed, 1);
  }
  HOST_TRACE("Update success!!!\r\n");
  dlx::ReleaseXbiContainer();
  hostSleepMs(hostTimings().finalStepWaitMs);
  progress(99);
  hostSleepMs(hostTimings().finalStepWaitMs);
  progress(100);
  hostSleepMs(hostTimings().finalStepWaitMs);
  UpdateStep.store(StepReady, std::memory_order_relaxed);
  finalNotice(view, kUpdateSucceeded, 0);
  return 0;
}

}  // namespace

int workerThread(NotificationSink* view) {
  int result = 0;
  if (manualMode.load(std::memory_order_relaxed)) {
    if (manualPreCheck(view)) result = runUpdate(view);
  } else if (searchPhone(view)) {
    result = runUpdate(view);
  }
  letModemManagerBack();
  releasePortClaim();
  return result;
}
