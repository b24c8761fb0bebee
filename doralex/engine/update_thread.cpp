// The update thread: from the loader's first frame to the end of the
// transmission. Every path ends in exactly one success or error callback with
// the port closed.
#include <chrono>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "doralex/doralex.h"
#include "doralex/container.h"
#include "doralex/engine/consistency.h"
#include "doralex/engine/update_sequence.h"
#include "doralex/engine/xbi_read.h"
#include "doralex/frame/errors.h"
#include "doralex/frame/library_state.h"
#include "doralex/frame/log.h"
#include "doralex/serial/block_framing.h"
#include "doralex/serial/loader_commands.h"
#include "doralex/serial/loader_exchanges.h"
#include "doralex/serial/phone_errors.h"
#include "doralex/serial/port_layer.h"
#include "platform/named_mutex.h"
#include "platform/thread_priority.h"

namespace dlx {
namespace {

// InitLibrary installs the library's own manual port opener; it is known to
// the frame whenever the update sequence is linked in.
const bool manualOpenerRegistered = [] {
  RegisterBuiltinManualPortOpener(&ManualPortOpen);
  return true;
}();

constexpr uint8_t kMiPhoneError = 0x18;
constexpr uint8_t kMiLoaderCalls = 0x31;
constexpr uint8_t kMiFlashCode = 0x33;
constexpr uint8_t kMiFlashSize = 0x22;
constexpr uint8_t kMiSoftwareVersion = 0xC3;
constexpr uint8_t kMiSplitId = 0xC9;
constexpr uint8_t kMiSplitDone = 0xCA;
constexpr uint8_t kMiCompression = 0x81;
constexpr uint8_t kMiLanguageGroup = 0xCF;
constexpr uint8_t kMiNewSplit = 0xB9;
constexpr uint8_t kMiStatData = 0x00;


constexpr uint32_t kCompressionWithInfo = 3;
// Port error number of an erase the phone did not confirm (set by the erase
// itself; nothing earlier in the update sets it).
constexpr int32_t kEraseFailedNumber = 200;

enum FileType : uint32_t {
  kMobSw = 0,
  kCodeOnly = 3,
  kLangOnly = 4,
  kCodeAndLang = 5,
  kDiffFile = 6,
  kExtendedNewSplit = 7,
};

// How the thread ends. Abort sends the switch-off command first; Fail does not.
enum class Ending { Success, SwitchOffAndSuccess, Abort, Fail };

void Pause(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void ForwardEraseProgress(uint16_t channel, uint16_t total, uint16_t done) {
  const UpdateCallbacks* callbacks = GetUpdateCallbacks();
  if (callbacks && callbacks->eraseProgress) callbacks->eraseProgress(channel, total, done);
}

void ForwardTransferProgress(void* context, uint32_t bytesSent) {
  const uint16_t channel = *static_cast<const uint16_t*>(context);
  const UpdateCallbacks* callbacks = GetUpdateCallbacks();
  if (callbacks && callbacks->transferProgress) callbacks->transferProgress(channel, bytesSent);
}

bool HasFileType(uint32_t fileType, std::initializer_list<uint32_t> types) {
  for (uint32_t type : types) {
    if (fileType == type) return true;
  }
  return false;
}

class UpdateRun {
 public:
  explicit UpdateRun(const StartRecord& start)
      : channel_(start.channel), port_(start.port), speed_(start.speed),
        callbacks_(*GetUpdateCallbacks()), header_(GetXbiHeaderInfo()) {}

  void Run() {
    const Ending ending = Sequence();
    End(ending);
  }

 private:
  Ending Sequence();
  bool Connect(uint32_t* waitMs);
  bool ConnectManually(uint32_t* waitMs);
  Ending CheckFlash();
  Ending CheckSoftware();
  Ending CheckSplit();
  Ending Erase();
  Ending Transfer();
  Ending FinishByFileType();

  // An answer shorter than the fields read from it counts as no answer.
  bool Wait(LoaderFrame* frame, uint8_t mi, uint32_t timeoutMs, uint8_t minLength = 0) {
    return WaitForAnswer(port_, frame, mi, minLength, timeoutMs) == 1;
  }

  // The step's error is recorded after the switch-off command: a phone that
  // fell silent makes that command fail too, and its transmission errors must
  // not hide the reason the update stopped.
  Ending AbortWith(ErrorCode code) {
    abortCode_ = code;
    return Ending::Abort;
  }
  // The same for a step whose port error number is set only now that it failed.
  Ending AbortWith(int32_t number, ErrorCode code,
                   CallerLine where = CallerLine::here()) {
    MarkStep(port_, number, Module::swupwork, where);
    return AbortWith(code);
  }

  // The switch-off on the way out goes to a phone that may have fallen
  // silent: its transmission errors must not hide why the update stopped, so
  // the reason is recorded after it (the step's own error, or again the entry
  // that was latest before the switch-off).
  void SwitchOffKeepingReason() {
    const ErrorListMark mark(channel_);
    const LibraryErrorEntry reason = GetLatestLibraryError(channel_);
    SendSwitchOff(port_);
    if (abortCode_) return;
    if (mark.grew() && reason.code != 0) AppendLibraryErrorEntry(channel_, reason);
  }

  void End(Ending ending) {
    if (ending == Ending::Abort) SwitchOffKeepingReason();
    if (ending == Ending::SwitchOffAndSuccess) SendSwitchOff(port_);
    if (abortCode_) AddLibraryError(channel_, *abortCode_);
    // Closing a port this thread never opened would only put "ComPort is not
    // open" over the error that explains the failure.
    if (portOpen_) ComClose(port_);
    const bool success = ending == Ending::Success || ending == Ending::SwitchOffAndSuccess;
    if (success) {
      if (callbacks_.success) callbacks_.success(channel_);
    } else if (callbacks_.error) {
      callbacks_.error(channel_);
    }
  }

  const uint16_t channel_;
  const int port_;
  const uint32_t speed_;
  const UpdateCallbacks callbacks_;
  const XbiHeaderInfo& header_;
  bool portOpen_ = false;
  platform::NamedMutex* updateMutex_ = nullptr;
  int negotiationState_ = 0;
  std::optional<ErrorCode> abortCode_;
};

Ending UpdateRun::Sequence() {
  // Nothing to send, or a container already released (its buffer may be
  // freed, though the heap still points into it), is no usable container:
  // never send from it, and never report that as an update.
  if (GetTransferLength() == 0 || !XbiFileRead()) {
    AddLibraryError(channel_, ErrorCode::TransmissionFailed);
    return Ending::Fail;
  }

  RegisterChannel(port_, channel_);
  SetAdditionalErrorInfo(port_, "Error opening Mutex");
  updateMutex_ = platform::OpenNamedMutex(kUpdateMutexName);
  if (!updateMutex_) {
    AddLibraryError(channel_, ErrorCode::UpdateMutexFailed, {port_ + 1});
    return Ending::Fail;
  }

  RegisterHandler(kMiPhoneError, &MapPhoneError);

  // Set before connecting, so that a failure deep in the connection leaves them behind.
  Failure(port_)
      .step(51, Module::swupwork)
      .text("Cant connect to Mobile with BootstrapLoader on Com %d", port_ + 1);
  uint32_t waitMs = 0;
  if (!Connect(&waitMs)) return Ending::Fail;

  LoaderFrame frame{};
  if (!Wait(&frame, kMiLoaderCalls, waitMs)) {
    AddLibraryError(channel_, ErrorCode::LoaderCallMissing);
    return Ending::Fail;
  }

  Pause(GetLibraryTimings().stepPauseMs);
  // Complete map information goes out even when it is empty: 0x94 with the
  // length 0, then 0x96.
  if (header_.map_info_complete) {
    SendAdditionalInfo(port_, header_.map_info, header_.map_info_size);
  }
  Pause(GetLibraryTimings().stepPauseMs);

  if (!NegotiateSignature(port_, &negotiationState_)) return Ending::Abort;

  Ending ending = CheckFlash();
  if (ending == Ending::Success) ending = CheckSoftware();
  if (ending != Ending::Success) return ending;

  LogMessage(channel_, 1, kLogUpdate, "Sending Block-Timeout-Val %d \n", 200);
  SendBlockTimeOut(port_, 200);
  LogMessage(channel_, 1, kLogUpdate, "Sending Byte-Timeout-Val %d \n", 30);
  SendByteTimeOut(port_, 30);
  Pause(GetLibraryTimings().stepPauseMs);

  ending = CheckSplit();
  if (ending == Ending::Success) ending = Erase();
  if (ending == Ending::Success) ending = Transfer();
  if (ending == Ending::Success) ending = FinishByFileType();
  return ending;
}

// Opens the port and chooses how long to wait for the loader's call. false
// after recording why the phone cannot be reached.
bool UpdateRun::Connect(uint32_t* waitMs) {
  if (!UsesNewConcept(channel_)) {
    // The boot-core loader path needs an external connect routine and loader
    // image; none is bound in this library.
    AddLibraryError(channel_, ErrorCode::LoaderNotReached, {port_ + 1});
    return false;
  }
  if (GetPortMode(channel_) != kPortModeRebooted) return ConnectManually(waitMs);

  LogMessage(channel_, 2, kLogSerial, "Opening Comport %d with Speed %ld\n", port_ + 1,
             static_cast<long>(speed_));
  *waitMs = GetLibraryTimings().loaderCallRebootedMs;
  if (!ComOpen(port_, speed_, 0)) {
    LogMessage(channel_, 2, kLogSerial, "Not possible to open Comport\n");
    Failure(port_, channel_)
        .step(1, Module::swupwork)
        .text("Opening Comport %d with Speed %d Baud not possible", port_ + 1,
              static_cast<int>(speed_))
        .error(ErrorCode::UpdatePortNotOpened, {port_ + 1, speed_});
    return false;
  }
  portOpen_ = true;
  return true;
}

bool UpdateRun::ConnectManually(uint32_t* waitMs) {
  platform::SetCurrentThreadPriority(platform::ThreadPriority::Highest);
  int outcome = 0;
  int opened = 0;
  {
    std::lock_guard<platform::NamedMutex> connectionStep(*updateMutex_);
    const ManualPortOpenerFn opener = GetManualPortOpener();
    if (opener) opened = opener(&outcome, channel_, port_, speed_, callbacks_.connectProgress);
  }
  platform::SetCurrentThreadPriority(platform::ThreadPriority::AboveNormal);
  if (!opened) {
    AddLibraryError(channel_, ErrorCode::LoaderNotReached, {port_ + 1});
    return false;
  }
  portOpen_ = true;
  switch (outcome) {
    case 1:
      *waitMs = GetLibraryTimings().loaderCallManualMs;
      return true;
    case 3:
      *waitMs = GetLibraryTimings().loaderCallRebootedMs;
      return true;
    case 2:
      AddLibraryError(channel_, ErrorCode::BootCoreSpeedUnsupported);
      return false;
    case 0:
      AddLibraryError(channel_, ErrorCode::NoBootCore);
      return false;
    default:
      AddLibraryError(channel_, ErrorCode::LoaderNotReached, {port_ + 1});
      return false;
  }
}

// Flash code and flash size.
Ending UpdateRun::CheckFlash() {
  LoaderFrame frame{};
  LogMessage(channel_, 2, kLogUpdate, "Requesting Flash-Code\n");
  RequestFlashCode(port_, static_cast<uint8_t>(header_.flash_code_request_value));
  MarkStep(port_, 53, Module::swupwork);
  if (!Wait(&frame, kMiFlashCode, GetLibraryTimings().loaderAnswerMs, 3)) {
    return AbortWith(ErrorCode::FlashCodeMissing);
  }

  LogMessage(channel_, 1, kLogUpdate, "Received Flash-Code %02X%02X\n", frame.data[2], frame.data[1]);
  if (frame.data[0] != 1) {
    Failure(port_, channel_)
        .step(59, Module::swupwork)
        .text("Unknown Flashcode %02X%02X", frame.data[2], frame.data[1])
        .error(ErrorCode::FlashCodeUnknown, {frame.data[2], frame.data[1]});
    return Ending::Abort;
  }
  const auto flashCode = static_cast<uint16_t>(frame.data[1] | frame.data[2] << 8);
  if (callbacks_.flashCode) callbacks_.flashCode(channel_, flashCode, "");

  LogMessage(channel_, 1, kLogUpdate, "Requesting Flash-Size\n");
  RequestFlashSize(port_);
  if (!Wait(&frame, kMiFlashSize, GetLibraryTimings().loaderAnswerMs, 2)) {
    return AbortWith(54, ErrorCode::FlashSizeMissing);
  }
  const auto flashMbit = static_cast<uint16_t>(frame.data[0] | frame.data[1] << 8);
  LogMessage(channel_, 1, kLogUpdate, "Received Flash-Size :%d MBit \n", flashMbit);
  if (!CheckFlashSize(port_, channel_, flashMbit, header_.sw_size)) return Ending::Abort;
  return Ending::Success;
}

// The phone's software version against the container's.
Ending UpdateRun::CheckSoftware() {
  LoaderFrame frame{};
  LogMessage(channel_, 1, kLogUpdate, "Requesting SW-Version\n");
  RequestSoftwareVersion(port_);
  if (!Wait(&frame, kMiSoftwareVersion, GetLibraryTimings().loaderAnswerMs)) {
    return AbortWith(ErrorCode::SoftwareVersionMissing);
  }
  LogMessage(channel_, 1, kLogUpdate, "Received SW-Version-Data : %.*s\n", static_cast<int>(frame.length),
             reinterpret_cast<const char*>(frame.data));
  const ProductInfo phone = PhoneProductInfo(frame.data, frame.length);

  if (header_.file_type == kDiffFile) {
    return CheckDifferenceUpdate(port_, channel_, phone, header_.pair59) ? Ending::Success : Ending::Abort;
  }

  ProductInfo file{};
  FormatProductInfo(&file);
  ConsistencyHooks hooks;
  hooks.sendBlockTimeOut = [this](uint8_t value) { SendBlockTimeOut(port_, value); };
  hooks.askHost = [this](const ProductInfo& phoneInfo, const ProductInfo& fileInfo, int type) {
    return callbacks_.consistencyProblem ? callbacks_.consistencyProblem(channel_, &phoneInfo, &fileInfo, type)
                                         : 0;
  };
  const InfoFn info = GetInfoCallback();
  if (info && GetInfoCallbackTiming() == 1) {
    hooks.inform = [this, info](const ProductInfo& phoneInfo, const ProductInfo& fileInfo) {
      return info(channel_, &phoneInfo, &fileInfo);
    };
  }
  return CheckSoftwareRules(port_, channel_, phone, file, hooks) ? Ending::Success : Ending::Abort;
}

// Split check and write enabling for language and split updates.
Ending UpdateRun::CheckSplit() {
  if (!HasFileType(header_.file_type, {kLangOnly, kCodeAndLang, kExtendedNewSplit})) return Ending::Success;

  const uint32_t address = header_.split_address - header_.sw_size + 0x1000000;
  SendSplitInfo(port_, address, address + 4);
  LoaderFrame splitId{};
  LoaderFrame done{};
  const uint32_t answerMs = GetLibraryTimings().loaderLongAnswerMs;
  // The split ID is bytes 4..7 of 0xC9.
  if (!Wait(&splitId, kMiSplitId, answerMs, 8) || !Wait(&done, kMiSplitDone, answerMs)) {
    return AbortWith(62, ErrorCode::SplitIdMissing);
  }
  if (!CheckSplitId(port_, channel_, splitId.data, header_.split_id)) return Ending::Abort;

  if (header_.file_type == kExtendedNewSplit && !header_.erase_area_list) {
    if (!EnableWriteBlockByBlock(port_, channel_)) return Ending::Abort;
  } else {
    EnableFlashWriteAll(port_);
  }
  return Ending::Success;
}

// BGJ invalidation and erasing.
Ending UpdateRun::Erase() {
  if (HasFileType(header_.file_type, {kMobSw, kCodeOnly}) && negotiationState_ <= 2) {
    if (!InvalidateBgj(port_, header_.project_type)) {
      LogMessage(channel_, 1, kLogUpdate, "Can not invalidate BGJ");
      return AbortWith(66, ErrorCode::BgjNotWritten);
    }
  }
  if (header_.file_type == kLangOnly) return Ending::Success;

  // The connection step refused every path but the new concept, so the phone
  // erases with its own routine.
  if (EraseNewConcept(port_, channel_, &ForwardEraseProgress)) {
    SkipCommandBlocks();
  } else if (GetErrorNumber(port_) == kEraseFailedNumber) {
    // Not the phone's "not erased by me" (0xAA), which sets no number, but a
    // phone error or no answer: writing over flash in an unknown state would
    // be reported as a successful update. The port error number tells them
    // apart however full the error list already is.
    return Ending::Abort;
  }
  return Ending::Success;
}

// Transfer setup, compression, hashing and the heap data.
Ending UpdateRun::Transfer() {
  Pause(GetLibraryTimings().pauseBeforeTransferMs);
  SendTransferSetup(port_, static_cast<uint16_t>(header_.transfer_setup_value));

  if (header_.compression_mode == kCompressionWithInfo) {
    SendCompressionInfo(port_, static_cast<uint16_t>(header_.compression_p1),
                        static_cast<uint8_t>(header_.compression_p3),
                        static_cast<uint8_t>(header_.compression_p4), header_.compression_p5,
                        header_.compression_p6, header_.compression_p7);
    LoaderFrame frame{};
    if (!Wait(&frame, kMiCompression, GetLibraryTimings().loaderLongAnswerMs, 1)) {
      return AbortWith(60, ErrorCode::CompressionAnswerMissing);
    }
    if (frame.data[0] != 1) {
      Failure(port_, channel_).step(61, Module::swupwork).error(ErrorCode::CompressionUnsupported);
      return Ending::Fail;
    }
  }

  MarkStep(port_, 56, Module::swupwork);
  const uint32_t length = GetTransferLength();
  if (callbacks_.transferStart) callbacks_.transferStart(channel_, length);
  LogMessage(channel_, 3, kLogUpdate, "Starting SW-Transmittion\n");
  const uint8_t* heap = GetHeapData();
  if (!heap) return AbortWith(ErrorCode::TransmissionFailed);

  if (!StartHashing(port_, &negotiationState_)) return Ending::Abort;
  uint16_t progressChannel = channel_;
  if (!TransmitBlocks(port_, heap, length, GetLibraryTimings().blockAnswerMs, &progressChannel,
                      &ForwardTransferProgress)) {
    return Ending::Abort;
  }
  return Ending::Success;
}

Ending UpdateRun::FinishByFileType() {
  LoaderFrame frame{};
  switch (header_.file_type) {
    case kLangOnly:
    case kCodeAndLang:
      SendLanguageGroupInfo(port_, header_.language_group);
      if (!Wait(&frame, kMiLanguageGroup, GetLibraryTimings().loaderLongAnswerMs)) {
        return AbortWith(64, ErrorCode::LanguageGroupAnswerMissing);
      }
      return Ending::Success;
    case kExtendedNewSplit:
      for (const SplitElement* element = header_.split_list; element; element = element->next) {
        SendNewSplitInfo(port_, element->start, element->end, element->splitParameter);
        if (!Wait(&frame, kMiNewSplit, GetLibraryTimings().loaderLongAnswerMs)) {
          return AbortWith(65, ErrorCode::SplitInfoAnswerMissing);
        }
      }
      return Ending::SwitchOffAndSuccess;
    default:
      SendEndOfTransmission(port_);
      MarkStep(port_, 57, Module::swupwork);
      if (!Wait(&frame, kMiStatData, GetLibraryTimings().endOfTransmissionMs)) {
        return AbortWith(ErrorCode::StatDataMissing);
      }
      return Ending::Success;
  }
}

}  // namespace

void UpdateThread(StartRecord start) {
  (void)manualOpenerRegistered;
  UpdateRun(start).Run();
}

}  // namespace dlx
