// How a terminal run ended, as its exit status. Documented in --help and the README.
#pragma once

#include <cstdint>

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitUnexpectedNotice = 1,       // a notification the program does not know ("Default Error")
  kExitUsage = 2,                  // the command line is wrong
  kExitInitialisationBase = 10,    // 11..16: the initialisation failed with reason 1..6
  kExitNoPhone = 20,               // no phone answered (and no manual start was made)
  kExitBatteryLow = 21,
  kExitPhoneCheckFailed = 22,      // a phone answered, its BFB check failed
  kExitStartRefused = 23,
  kExitUpdateFailed = 24,
  kExitTestFailed = 25,            // the new software did not answer its test
  kExitPortInUse = 26,             // --port: another run works on that port
  kExitAgreementDeclined = 30,     // declined, or not answered without a terminal
  kExitInterrupted = 31,           // ended by a signal outside the critical steps
};

// The status a final notification stands for.
int exitStatusForNotification(uintptr_t wParam, intptr_t lParam);
