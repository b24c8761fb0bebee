#include "ui/critical_step_guard.h"

#include <string>

#include "host/shared_state.h"
#include "host/trace.h"

// Acts only when the step's critical status differs from the last one seen, so repeated steps
// neither reacquire nor re-release the inhibitor.
void CriticalStepGuard::follow(int step) {
  const bool critical = isCriticalStep(step);
  if (critical == wanted_) return;
  wanted_ = critical;
  if (!critical) {
    inhibitor_.release();
    return;
  }
  std::string status;
  inhibitor_.acquire("UpdateTool", "The phone's software is being written", &status);
  if (traceEnabled()) traceLine(("Session inhibitor: " + status).c_str());
}
