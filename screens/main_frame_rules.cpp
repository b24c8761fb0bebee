#include "screens/main_frame_rules.h"

#include "host/front_end_steps.h"
#include "host/payload_keys.h"
#include "host/phone_change.h"
#include "host/product_variant.h"
#include "host/shared_state.h"
#include "host/trace.h"

namespace screens {

std::string frameTitle() { return std::string(productVariant().windowTitle) + developmentKeysNote(); }

Rect framePlacement(Size screen, int nonClientHeight, int statusBarHeight) {
  const int left = screen.width / 2 - 225;
  const int right = screen.width / 2 + 225;
  const int top = screen.height / 2 - nonClientHeight - 216;
  const int bottom = screen.height / 2 + statusBarHeight + 217;
  return {left, top, right - left, bottom - top};
}

bool mayNotEnd(int step) { return isCriticalStep(step) || phoneBeingChanged(); }

bool onCloseRequest(FrameWindow& frame) {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  if (mayNotEnd(step)) {
    if (traceEnabled()) traceTimedLine(closeTraceText(step));
    frame.runRefusal();
    return false;
  }
  frame.giveUpInstance();
  if (traceEnabled()) traceTimedLine(closeTraceText(step));
  return true;
}

bool onSessionEndQuery(FrameWindow& frame, bool mayInteract) {
  if (!mayNotEnd(UpdateStep.load(std::memory_order_relaxed))) return true;
  if (mayInteract) frame.runRefusal();
  if (traceEnabled()) traceTimedLine("Exit Windows Query Deny");
  return false;
}

bool deniesSuspend() {
  if (!mayNotEnd(UpdateStep.load(std::memory_order_relaxed))) return false;
  if (traceEnabled()) traceTimedLine("Power down Broadcast Query Deny");
  return true;
}

}  // namespace screens
