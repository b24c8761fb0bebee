// What a front end (the window or the terminal) does when the owner acts or
// a host thread reports: the step changes and traces they share. Starting the
// worker thread and drawing stay with the front end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Continue on the connection screen: clears a shown error, enters
// StepLookingForMobile with the progress at 0. The search probes every port,
// or only `onlyPort` (0..11) when one is given. The caller starts workerThread.
void beginSearch(int onlyPort = -1);

// Continue on the port choice with the chosen entry ("COM3"). False when no
// entry was chosen (traced; nothing changes). Otherwise enters
// StepManualPreCheck, sets portIndex and manualMode; the caller starts workerThread.
bool beginManualStart(const std::string* entry);

// Continue on the no-phone screen: enters StepManualStart.
void offerManualStart();

// The agreement was accepted: traces it and enters the next step, which it
// returns — StepConnect, or StepInitialisation where the initialisation runs
// after the agreement (the caller then starts initialisationThread).
int acceptAgreement();

// The step change a notification (wParam, lParam) makes; unknown codes show
// "Default Error". Returns the step now current.
int applyHostNotification(uintptr_t wParam, intptr_t lParam);

// "COM1" ... for every present port, in port order.
std::vector<std::string> presentPortNames();

// The trace text of a close request in `step` (critical steps: the refusal's text).
const char* closeTraceText(int step);
