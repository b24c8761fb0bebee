// What both front ends do with an ending signal (Ctrl-C, Ctrl-\, Ctrl-Z, a kill,
// a closed terminal): judge it by the span of the phone change, trace it, and
// know the status to end with.
#pragma once

#include "host/phone_change.h"

// Judges `signal` (onEndingSignal) and traces it: the close request's text of
// the current step, then what becomes of the signal.
EndingSignalVerdict judgeEndingSignal(int signal);

// The status to end with on kEndNow (31) or kEndAfter (the update's own).
int endingStatus(EndingSignalVerdict verdict);

// Told once, on standard error, besides the refusal's lines 6 to 8.
constexpr const char* kSignalRefusedNote =
    "UpdateTool: the phone is being changed and the update cannot be interrupted now; the program ends by "
    "itself when the update is over.";
