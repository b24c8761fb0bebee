/*
 * Turns the shared step counters into the percentage a screen shows. The erase runs span 2 to 20
 * and the transfer 20 to 98. For the erase and transfer steps, tickProgressPercent stores the
 * computed value back into progressPercent, and the test step shows that stored value.
 */
#include "host/screen_progress.h"

#include <cmath>

#include "host/shared_state.h"

float eraseProgressPercent(int phase, unsigned done, unsigned total) {
  // Before a run reports its size there is nothing to divide by.
  const double fraction = total == 0 ? 0.0 : static_cast<double>(done) / total;
  switch (phase) {
    // Example: phase 3 with 300 of 600 done gives 7 + 6 × 0.5 = 10. Phases 2 to 4 meet at 7 and
    // 13, and any other phase, including 5 and 6, reads 20.
    case 2: return static_cast<float>(2 + 5 * fraction);
    case 3: return static_cast<float>(7 + 6 * fraction);
    case 4: return static_cast<float>(13 + 7 * fraction);
    default: return 20.0f;
  }
}

float transferProgressPercent(int phase, unsigned done, unsigned total) {
  if (phase == 1) return static_cast<float>(2.0 * done / 64000.0);
  if (total == 0) return 20.0f;
  // Phase 1's first 64000 units gave the first 2 percent, so they are subtracted here. Example:
  // done 164000 of total 200000 gives 20 + 78 × 0.5 = 59.
  return static_cast<float>(20.0 + 78.0 * (static_cast<double>(done) - 64000.0) / total);
}

namespace {

// The number shown and the bar's position: the integer part, kept within the
// bar's range (counts outside the formulas' assumptions give values beyond it).
int shown(float percent) {
  // Written as a negated comparison so that a NaN also shows 0.
  if (!(percent > 0.0f)) return 0;
  if (percent > 100.0f) return 100;
  return static_cast<int>(std::trunc(percent));
}

}  // namespace

int tickProgressPercent(int step) {
  switch (step) {
    case StepLookingForMobile: {
      const float percent = progressPercent.load(std::memory_order_relaxed);
      const float whole = std::trunc(percent);
      // While searching, the stored value is not clamped and is rounded up only from .99: 41.99
      // shows 42, while 41.98 shows 41.
      return static_cast<int>(whole) + (percent - whole >= 0.99f ? 1 : 0);
    }
    case StepMobileFound:
      progressPercent.store(0.0f, std::memory_order_relaxed);
      return -1;
    case StepEraseFlash: {
      const float percent = eraseProgressPercent(progressPhase.load(std::memory_order_relaxed),
                                                 eraseDone.load(std::memory_order_relaxed),
                                                 eraseTotal.load(std::memory_order_relaxed));
      progressPercent.store(percent, std::memory_order_relaxed);
      return shown(percent);
    }
    case StepTransferSW: {
      const float percent = transferProgressPercent(progressPhase.load(std::memory_order_relaxed),
                                                    transferDone.load(std::memory_order_relaxed),
                                                    transferTotal.load(std::memory_order_relaxed));
      progressPercent.store(percent, std::memory_order_relaxed);
      return shown(percent);
    }
    case StepTestSW:
      return shown(progressPercent.load(std::memory_order_relaxed));
    case StepReady:
      progressPercent.store(100.0f, std::memory_order_relaxed);
      return 100;
    default:
      return -1;
  }
}
