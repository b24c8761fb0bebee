// Start of the library, its version records, the update mode and the host's
// callbacks.
#include <atomic>
#include <cstring>

#include "doralex/doralex.h"
#include "doralex/frame/errors.h"
#include "doralex/frame/library_state.h"
#include "doralex/frame/log.h"

namespace dlx {
namespace {

struct VersionRecord {
  const char* description;
  const char* author;
  const char* buildDate;
  uint32_t major;
  uint32_t minor;
};

constexpr VersionRecord kWholeLibrary{"Main-DLL for SW-Update", "doralex", "Nov 18 2002",
                                      kLibraryVersionMajor, kLibraryVersionMinor};
constexpr VersionRecord kSerialLayer{"Serial Low-DLL", "dlxupser", "Nov 18 2002", 1, 35};

std::atomic<bool> started{false};
std::atomic<int32_t> updateMode{0};
std::atomic<int32_t> portModes[kChannelCount];
std::atomic<bool> fallbackFlags[kChannelCount];

std::atomic<bool> updateCallbacksInstalled{false};
UpdateCallbacks updateCallbacks{};
BfbProgressFn bfbProgress = nullptr;
TestProgressFn testProgress = nullptr;
InfoFn infoCallback = nullptr;
int infoTiming = 0;

// A registered opener becomes the active one only when InstallBuiltinManualPortOpener copies it
// into manualOpener, which both InitLibrary and ReadXbiContainer do.
constinit ManualPortOpenerFn builtinManualOpener = nullptr;
std::atomic<ManualPortOpenerFn> manualOpener{nullptr};

bool validChannel(uint16_t channel) { return channel < kChannelCount; }

void fill(LibraryInfo* record, const VersionRecord& version) {
  // At most size - 1 bytes are copied, so the last byte of each field is left as the caller set
  // it.
  std::strncpy(record->description, version.description, sizeof record->description - 1);
  std::strncpy(record->author, version.author, sizeof record->author - 1);
  std::strncpy(record->buildDate, version.buildDate, sizeof record->buildDate - 1);
  record->major = version.major;
  record->minor = version.minor;
}

}  // namespace

bool LibraryStarted() { return started.load(); }

void RecordNotStarted() {
  // Each port from 0 to kPortCount - 1 gets step 600, then each channel's list gets NotStarted.
  for (int port = 0; port < kPortCount; ++port) MarkStep(port, 600, Module::swupwork);
  AddLibraryErrorToAll(ErrorCode::NotStarted);
}

int InitLibrary(uint16_t major, uint16_t minor) {
  ConfigureLogFromEnvironment();
  // Logging is set up before the check, so it is configured even when the versions differ. A
  // mismatch clears the started flag, which undoes an earlier successful start.
  if (major != kInterfaceMajor || minor != kInterfaceMinor) {
    started = false;
    return 0;
  }
  started = true;
  InstallBuiltinManualPortOpener();
  // Port modes of every channel go back to 0; fallback flags are left as they were.
  for (uint16_t channel = 0; channel < kChannelCount; ++channel) portModes[channel] = 0;
  // The boot-core loader path is not bound in this system: there are no
  // loader parameters to clear.
  return 1;
}

int GetLibraryInfo(LibraryInfo* record, int part) {
  // A call made before start records the failure on all ports and channels, and this happens
  // before the record is checked for null.
  if (!started) {
    RecordNotStarted();
    return 0;
  }
  if (!record) return 0;
  switch (part) {
    case 0:
      // The caller must set size to sizeof(LibraryInfo). For part 0 a mismatch only returns 0,
      // while for part 1 it also adds SerialVersionMissing to every channel's list.
      if (record->size != sizeof(LibraryInfo)) return 0;
      fill(record, kWholeLibrary);
      return 1;
    case 1:
      if (record->size != sizeof(LibraryInfo)) {
        AddLibraryErrorToAll(ErrorCode::SerialVersionMissing);
        return 0;
      }
      fill(record, kSerialLayer);
      return 1;
    default:
      // Parts 2 and 3 describe an external boot-core loader that is not bound.
      return 0;
  }
}

int SetUpdateMode(int32_t mode) {
  updateMode = mode;
  return 1;
}

int32_t GetUpdateMode() { return updateMode; }

// In mode 1 the result is always 1, and in modes other than 1 and 2 it is 0. In mode 2, only a
// valid channel whose fallback flag is set gives 0; a channel out of range gives 1.
int UsesNewConcept(uint16_t channel) {
  switch (updateMode.load()) {
    case 1:
      return 1;
    case 2:
      return validChannel(channel) && fallbackFlags[channel] ? 0 : 1;
    default:
      return 0;
  }
}

// A channel out of range reads as 0, and writes to it are ignored.
int32_t GetPortMode(uint16_t channel) { return validChannel(channel) ? portModes[channel].load() : 0; }

void SetPortMode(uint16_t channel, int32_t mode) {
  if (validChannel(channel)) portModes[channel] = mode;
}

bool GetFallbackFlag(uint16_t channel) {
  return validChannel(channel) && fallbackFlags[channel].load();
}

void SetFallbackFlag(uint16_t channel, bool on) {
  if (validChannel(channel)) fallbackFlags[channel] = on;
}

void InstallUpdateCallbacks(const UpdateCallbacks& callbacks) {
  // The struct is copied, so the caller's one need not outlive the call. GetUpdateCallbacks
  // returns null until the first install.
  updateCallbacks = callbacks;
  updateCallbacksInstalled = true;
}

const UpdateCallbacks* GetUpdateCallbacks() {
  return updateCallbacksInstalled ? &updateCallbacks : nullptr;
}

void InstallBfbCallbacks(BfbProgressFn bfb, TestProgressFn test) {
  bfbProgress = bfb;
  testProgress = test;
}

BfbProgressFn GetBfbProgressCallback() { return bfbProgress; }
TestProgressFn GetTestProgressCallback() { return testProgress; }

void InstallInfoCallback(InfoFn info, int timingFlag) {
  infoCallback = info;
  infoTiming = timingFlag;
}

InfoFn GetInfoCallback() { return infoCallback; }
int GetInfoCallbackTiming() { return infoTiming; }

void RegisterBuiltinManualPortOpener(ManualPortOpenerFn opener) { builtinManualOpener = opener; }
void InstallBuiltinManualPortOpener() { manualOpener = builtinManualOpener; }
ManualPortOpenerFn GetManualPortOpener() { return manualOpener; }

}  // namespace dlx
