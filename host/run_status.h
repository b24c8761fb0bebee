// How a run ended, as the program's exit status: the terminal front end and
// the window end with the same status for the same outcome. Documented in
// --help, the README and the manual page.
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
  kExitDeviceChanged = 27,         // the port's device changed during the run; the update stopped
  kExitSoftwareRefused = 28,       // --check: the software rules refuse the phone (product, date or version)
  kExitLockFolder = 29,            // the lock folder cannot be trusted (another user's, or open to others)
  kExitAgreementDeclined = 30,     // declined, or not answered without a terminal
  kExitInterrupted = 31,           // ended by a signal before the phone was being changed
  kExitContinueDeclined = 32,      // Continue declined, or no answer (end of input) at its prompt
};

// The status a final notification stands for.
int exitStatusForNotification(uintptr_t wParam, intptr_t lParam);

// The status of a run that ended with that notification: a failure on a port
// whose device changed during the run is kExitDeviceChanged.
int runExitStatus(uintptr_t wParam, intptr_t lParam);
