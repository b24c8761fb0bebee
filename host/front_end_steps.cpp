/*
 * Holds the step changes both front ends make on the owner's actions and on host notifications,
 * through the shared UpdateStep and related atomics with relaxed stores. The begin functions reset
 * progressPercent to 0 and leave starting a thread to the caller. applyHostNotification maps a
 * notification pair to a step and returns the step now current. closeTraceText gives the trace
 * text of a close request in a step.
 */
#include "host/front_end_steps.h"

#include <cstdio>

#include "host/product_variant.h"
#include "host/shared_state.h"
#include "host/trace.h"

void beginSearch(int onlyPort) {
  // The two error lines are cleared only when a first line is shown.
  if (!errorLine1().empty()) {
    setErrorLine1({});
    setErrorLine2({});
  }
  searchOnlyPort.store(onlyPort, std::memory_order_relaxed);
  UpdateStep.store(StepLookingForMobile, std::memory_order_relaxed);
  progressPercent.store(0.0f, std::memory_order_relaxed);
}

bool beginManualStart(const std::string* entry) {
  if (entry == nullptr) {
    if (traceEnabled()) {
      char text[64];
      // Without a chosen entry the trace always names COM-1.
      std::snprintf(text, sizeof text, "Error on Combo Box select! (COM%d)", -1);
      traceLine(text);
    }
    return false;
  }
  UpdateStep.store(StepManualPreCheck, std::memory_order_relaxed);
  if (traceEnabled()) {
    const std::string text = "Manuel Update Start Select = " + *entry + "!";
    traceLine(text.c_str());
  }
  int index = -1;
  // Only "COM1" to "COM12" match, and these names are distinct, so at most one sets index. "COM13"
  // or "com3" falls back to COM1.
  for (int n = 1; n <= 12; ++n) {
    if (*entry == "COM" + std::to_string(n)) index = n - 1;
  }
  if (index < 0) {
    index = 0;
    if (traceEnabled()) traceLine("Default select COM1!");
  }
  portIndex.store(index, std::memory_order_relaxed);
  manualMode.store(true, std::memory_order_relaxed);
  progressPercent.store(0.0f, std::memory_order_relaxed);
  return true;
}

void offerManualStart() { UpdateStep.store(StepManualStart, std::memory_order_relaxed); }

int acceptAgreement() {
  const int next = stepAfterAgreement();
  UpdateStep.store(next, std::memory_order_relaxed);
  if (traceEnabled()) traceLine("\r\nAgree with license agreements!\r\n");
  return next;
}

int applyHostNotification(uintptr_t wParam, intptr_t lParam) {
  switch (wParam) {
    case 0:
      // Code 0 reaches StepReady only for lParam 0 to 6; any other value leaves the step as it is.
      if (lParam >= 0 && lParam <= 6) UpdateStep.store(StepReady, std::memory_order_relaxed);
      break;
    case 1:
      if (lParam != 0) UpdateStep.store(StepReady, std::memory_order_relaxed);
      break;
    case 2:
      // Code 2 never changes the step.
      break;
    case 3:
      // Code 3 with lParam 1 leads to the no-phone screen; any other lParam leads to StepReady.
      UpdateStep.store(lParam == 1 ? StepNoMobileFound : StepReady, std::memory_order_relaxed);
      break;
    case 4: case 5: case 6: case 7: case 8:
      if (lParam != 0) UpdateStep.store(StepReady, std::memory_order_relaxed);
      break;
    default:
      setErrorLine1("Default Error");
      setErrorLine2({});
      UpdateStep.store(StepReady, std::memory_order_relaxed);
      break;
  }
  return UpdateStep.load(std::memory_order_relaxed);
}

std::vector<std::string> presentPortNames() {
  std::vector<std::string> names;
  // Index 0 is COM1, so ports 0 and 2 present give "COM1" and "COM3".
  for (int port = 0; port < static_cast<int>(portPresent.size()); ++port) {
    if (portPresent[port].load(std::memory_order_relaxed)) names.push_back("COM" + std::to_string(port + 1));
  }
  return names;
}

const char* closeTraceText(int step) {
  switch (step) {
    case StepInitialisation: return "Try to break at Initialisation \r\n";
    case StepLanguage: return "BREAK at the Beginning";
    case StepConnect: return "BREAK after Looking for Mobile";
    case StepLookingForMobile: return "BREAK at Looking for Mobile";
    case StepMobileFound: return "Try to break at Mobile Found \r\n";
    case StepEraseFlash: return "Try to break at Erase Flash \r\n";
    case StepTransferSW: return "Try to break at Transfering SW \r\n";
    case StepTestSW: return "Try to break at Testing SW \r\n";
    case StepReady: return "READY!!!";
    case StepNoMobileFound: return "BREAK at 'No Mobile Found'";
    case StepManualStart: return "BREAK at Manuel Update Start";
    case StepManualPreCheck: return "BREAK at Manuel Update Pre-Check";
    case StepManualOnOff: return "BREAK at Manuel Update On/Off";
    // A step not listed traces an empty text.
    default: return "";
  }
}
