// Holds the session inhibitor exactly while a critical step runs, so the
// desktop cannot log off, shut down or suspend while the phone is written.
#pragma once

#include "platform/session_inhibitor.h"

class CriticalStepGuard {
 public:
  // Takes or releases the lock when `step` enters or leaves the critical steps.
  void follow(int step);
  bool held() const { return inhibitor_.held(); }

 private:
  platform::SessionInhibitor inhibitor_;
  bool wanted_ = false;
};
