#include "host/run_status.h"

#include "host/product_variant.h"
#include "host/shared_state.h"
#include "platform/serial_device_table.h"

int exitStatusForNotification(uintptr_t wParam, intptr_t lParam) {
  // R10 reports a failed initialisation with code 0, R05 with code 1.
  if (wParam == productVariant().initialisationFailedCode) {
    return lParam >= 1 && lParam <= 6 ? kExitInitialisationBase + static_cast<int>(lParam) : kExitUnexpectedNotice;
  }
  switch (wParam) {
    case 3:
      if (lParam == 1) return kExitNoPhone;
      if (lParam == 2) return kExitBatteryLow;
      return kExitPhoneCheckFailed;
    case 4: return kExitStartRefused;
    case 6: return kExitUpdateFailed;
    case 7: return kExitTestFailed;
    case 8: return kExitSuccess;
    default: return kExitUnexpectedNotice;
  }
}

int runExitStatus(uintptr_t wParam, intptr_t lParam) {
  const int status = exitStatusForNotification(wParam, lParam);
  const bool failedOnAPort = status >= kExitNoPhone && status <= kExitTestFailed;
  // Only the port the failure happened on: a device changed on another port
  // did not stop this update.
  const int port = portIndex.load(std::memory_order_relaxed);
  return failedOnAPort && platform::ChangedDevice(port) ? kExitDeviceChanged : status;
}
