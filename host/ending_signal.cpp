/*
 * Judges an ending signal through onEndingSignal and, when tracing, writes the close text of the
 * step current at the signal, followed by the verdict. endingStatus turns the verdict into an exit
 * status.
 */
#include "host/ending_signal.h"

#include "host/front_end_steps.h"
#include "host/run_status.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "platform/ending_signals.h"

EndingSignalVerdict judgeEndingSignal(int signal) {
  const int step = UpdateStep.load(std::memory_order_relaxed);
  const EndingSignalVerdict verdict = onEndingSignal();
  if (traceEnabled()) {
    traceTimedLine(closeTraceText(step));
    const char* what = "refused while the phone is being changed";
    if (verdict == EndingSignalVerdict::kEndNow) what = "the program ends";
    if (verdict == EndingSignalVerdict::kEndAfter) what = "the update is over, the program ends";
    traceAppend("Signal %s: %s.\r\n", platform::EndingSignalName(signal), what);
  }
  return verdict;
}

int endingStatus(EndingSignalVerdict verdict) {
  if (verdict == EndingSignalVerdict::kEndNow) return kExitInterrupted;
  const std::optional<PhoneChangeOutcome> outcome = phoneChangeOutcome();
  // kEndAfter with no recorded outcome also ends with kExitInterrupted; with an outcome, the
  // update's own notification decides the status.
  return outcome ? runExitStatus(outcome->wParam, outcome->lParam) : kExitInterrupted;
}
