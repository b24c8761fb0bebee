/*
 * Defines the shared values with their start values, keeps the texts behind one mutex, and
 * provides resetSharedState to put everything back. The product-block getters return empty until
 * softwareInfoKnown is seen set. After that, each one copies its fixed-width field up to the first
 * zero.
 */
#include "host/shared_state.h"

#include <cstring>
#include <mutex>

std::atomic<int> UpdateStep{StepInitialisation};
std::atomic<float> progressPercent{0.0f};
std::atomic<int> progressPhase{0};
std::atomic<uint16_t> eraseDone{0};
std::atomic<uint16_t> eraseTotal{0};
std::atomic<uint32_t> transferDone{0};
std::atomic<uint32_t> transferTotal{0};
std::atomic<bool> eraseRunFinished{false};
std::atomic<int> portCount{0};
// The {} value-initialises every element, so each port flag starts false.
std::array<std::atomic<bool>, dlx::kPortCount> portPresent{};
std::atomic<int> portIndex{0};
std::atomic<uint32_t> updateSpeed{0};
std::atomic<uint16_t> phoneVoltage{0};
std::atomic<bool> softwareInfoKnown{false};
std::atomic<bool> repaintRequested{false};
std::atomic<bool> manualMode{false};
std::atomic<int> searchOnlyPort{-1};
std::atomic<bool> updateFailed{false};
std::atomic<bool> updateSucceeded{false};
std::atomic<uint16_t> flashCode{0};
std::atomic<uint16_t> consistencyProblemType{0};

dlx::ProductInfo hostProductInfo{};

namespace {

std::mutex textMutex;
std::string errorLine1Value;
std::string errorLine2Value;
std::string libraryErrorTextValue;
std::string flashCodeTextValue;
std::string programPathValue;

// Returns a copy taken under the lock, so a caller never reads a string while another thread
// assigns to it.
std::string get(const std::string& value) {
  std::lock_guard lock(textMutex);
  return value;
}

// Takes the text by value and moves it in, so the lock is held only for the move.
void set(std::string& value, std::string text) {
  std::lock_guard lock(textMutex);
  value = std::move(text);
}

// A fixed-width field of the product block as a text: up to its first zero.
template <size_t N>
std::string field(const char (&chars)[N]) {
  // This acquire load pairs with the release store of softwareInfoKnown, so the field read below
  // is the one written before the flag was set.
  if (!softwareInfoKnown.load(std::memory_order_acquire)) return {};
  // strnlen bounds the copy by N when a field fills its whole width with no zero. For example, a
  // four-character field holding ABCD gives ABCD.
  return std::string(chars, strnlen(chars, N));
}

}  // namespace

const char* updateStepName(int step) {
  switch (step) {
    case StepInitialisation: return "StepInitialisation";
    case StepLanguage: return "StepLanguage";
    case StepConnect: return "StepConnect";
    case StepLookingForMobile: return "StepLookingForMobile";
    case StepMobileFound: return "StepMobileFound";
    case StepEraseFlash: return "StepEraseFlash";
    case StepTransferSW: return "StepTransferSW";
    case StepTestSW: return "StepTestSW";
    case StepReady: return "StepReady";
    case StepNoMobileFound: return "StepNoMobileFound";
    case StepManualStart: return "StepManualStart";
    case StepManualPreCheck: return "StepManualPreCheck";
    case StepManualOnOff: return "StepManualOnOff";
    // Also reached for 9, which names no step.
    default: return "unknown step";
  }
}

bool isCriticalStep(int step) {
  // StepMobileFound through StepTestSW can be tested as one range because their values 4 to 7 are
  // consecutive. For example, 5 (erase) is critical, while 3 (searching) and 8 (ready) are not.
  return step == StepInitialisation || (step >= StepMobileFound && step <= StepTestSW);
}

std::string productType() { return field(hostProductInfo.productType); }
std::string productVersion() { return field(hostProductInfo.version); }
std::string compileDate() { return field(hostProductInfo.compileDate); }
std::string compileTime() { return field(hostProductInfo.compileTime); }

std::string errorLine1() { return get(errorLine1Value); }
std::string errorLine2() { return get(errorLine2Value); }
void setErrorLine1(std::string text) { set(errorLine1Value, std::move(text)); }
void setErrorLine2(std::string text) { set(errorLine2Value, std::move(text)); }
std::string libraryErrorText() { return get(libraryErrorTextValue); }
void setLibraryErrorText(std::string text) { set(libraryErrorTextValue, std::move(text)); }
std::string flashCodeText() { return get(flashCodeTextValue); }
void setFlashCodeText(std::string text) { set(flashCodeTextValue, std::move(text)); }

std::string programPath() { return get(programPathValue); }
void setProgramPath(std::string path) { set(programPathValue, std::move(path)); }

void resetSharedState() {
  // Plain assignments to the atomics are sequentially consistent stores.
  UpdateStep = StepInitialisation;
  progressPercent = 0.0f;
  progressPhase = 0;
  eraseDone = 0;
  eraseTotal = 0;
  transferDone = 0;
  transferTotal = 0;
  eraseRunFinished = false;
  portCount = 0;
  for (auto& present : portPresent) present = false;
  portIndex = 0;
  updateSpeed = 0;
  phoneVoltage = 0;
  softwareInfoKnown = false;
  repaintRequested = false;
  manualMode = false;
  searchOnlyPort = -1;
  updateFailed = false;
  updateSucceeded = false;
  flashCode = 0;
  consistencyProblemType = 0;
  // Cleared after softwareInfoKnown was set false, so the getters already return empty while the
  // block is zeroed.
  hostProductInfo = {};
  // The program path is not among the texts cleared here.
  setErrorLine1({});
  setErrorLine2({});
  setLibraryErrorText({});
  setFlashCodeText({});
}
