// Values the host's threads share with the screens, and the one notification
// the initialisation and worker threads send to whichever front end runs them.
//
// One writer at a time; readers act after a notification, a callback or a
// flag. Scalars are atomics (relaxed where a notification or flag orders the
// access; the completion flags use release/acquire). Texts sit behind a mutex.
// hostProductInfo is written before softwareInfoKnown is set (release) and
// read only after it was seen set (acquire).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "doralex/types.h"

// The current update step. Value 9 is not used.
enum UpdateStepValue : int {
  StepInitialisation = 0,
  StepLanguage = 1,
  StepConnect = 2,
  StepLookingForMobile = 3,
  StepMobileFound = 4,
  StepEraseFlash = 5,
  StepTransferSW = 6,
  StepTestSW = 7,
  StepReady = 8,
  StepNoMobileFound = 10,
  StepManualStart = 11,
  StepManualPreCheck = 12,
  StepManualOnOff = 13,
};

// The name of a step as the code spells it ("StepEraseFlash"), for traces and tests.
const char* updateStepName(int step);

// Steps in which the program refuses to end: 0 and 4 to 7.
bool isCriticalStep(int step);

extern std::atomic<int> UpdateStep;

extern std::atomic<float> progressPercent;     // 0 to 100
extern std::atomic<int> progressPhase;         // 0; 1 transfer first; 2..6 erase runs; 7 transfer after erasing
extern std::atomic<uint16_t> eraseDone;
extern std::atomic<uint16_t> eraseTotal;
extern std::atomic<uint32_t> transferDone;
extern std::atomic<uint32_t> transferTotal;
extern std::atomic<bool> eraseRunFinished;
extern std::atomic<int> portCount;
extern std::array<std::atomic<bool>, dlx::kPortCount> portPresent;
extern std::atomic<int> portIndex;
extern std::atomic<uint32_t> updateSpeed;      // baud
extern std::atomic<uint16_t> phoneVoltage;     // mV
extern std::atomic<bool> softwareInfoKnown;
extern std::atomic<bool> repaintRequested;
extern std::atomic<bool> manualMode;
extern std::atomic<int> searchOnlyPort;      // the search probes only this port index; -1: every port
extern std::atomic<bool> updateFailed;         // set once by the error callback (release)
extern std::atomic<bool> updateSucceeded;      // set once by the success callback (release)
extern std::atomic<uint16_t> flashCode;
extern std::atomic<uint16_t> consistencyProblemType;

// The payload software's description; valid once softwareInfoKnown is set.
extern dlx::ProductInfo hostProductInfo;

// The view's texts of hostProductInfo (each field as a terminated text).
std::string productType();
std::string productVersion();
std::string compileDate();
std::string compileTime();

// The two error lines shown in place of a screen's own lines while the first is
// not empty, and the composed text of the latest library error.
std::string errorLine1();
std::string errorLine2();
void setErrorLine1(std::string text);
void setErrorLine2(std::string text);
std::string libraryErrorText();
void setLibraryErrorText(std::string text);
std::string flashCodeText();
void setFlashCodeText(std::string text);

// Puts every shared value back to its state at program start (tests run
// several sessions in one process; the program calls it once at start).
void resetSharedState();

// Path of the program's own file, read by the payload loader.
std::string programPath();
void setProgramPath(std::string path);

// ---------------------------------------------------------------------------
// The host's notification to its front end (a window message on the original
// platform: WM_USER + 5 with a code in wParam and a detail in lParam).
constexpr unsigned kWmUser = 0x0400;
constexpr unsigned WM_HOSTNOTIFY = kWmUser + 5;

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  // Called on the poster's thread; must not block for long.
  virtual void postHostNotify(uintptr_t wParam, intptr_t lParam) = 0;
};
