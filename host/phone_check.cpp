#include "host/phone_check.h"

#include "doralex/doralex.h"
#include "doralex/error_codes.h"
#include "host/callbacks.h"
#include "host/host_threads.h"
#include "host/modem_manager_guard.h"
#include "host/port_claim.h"
#include "host/run_status.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "platform/serial_device_table.h"

namespace {

constexpr uint16_t kChannel = kUpdateChannel;

// The blocks the session handed over; written and read on the worker thread.
struct ReadBlocks {
  bool read = false;
  dlx::ProductInfo phone{};
  dlx::ProductInfo file{};
};
ReadBlocks readBlocks;

// The check's information callback: keeps what the phone said and stops the
// session before it writes anything.
int refuseAfterReading(uint16_t, const dlx::ProductInfo* phone, const dlx::ProductInfo* file) {
  noteSoftwareInfo(phone, file);
  if (phone != nullptr && file != nullptr) readBlocks = {true, *phone, *file};
  return 0;
}

// The update's software rules on what the session read; the verdict from the
// library error the refusal left, as the update would have left it.
CheckVerdict softwareVerdict(int port, const dlx::ProductInfo& phone, const dlx::ProductInfo& file) {
  if (dlx::CheckSoftwareConsistency(kChannel, port, &phone, &file, onConsistencyProblem) == 1) {
    return CheckVerdict::kUpdate;
  }
  const uint32_t code = dlx::GetLatestLibraryError(kChannel).code & 0xFFFF;
  return code == static_cast<uint32_t>(dlx::ErrorCode::ProductMismatch) ? CheckVerdict::kProduct
                                                                       : CheckVerdict::kVersion;
}

}  // namespace

const char* checkVerdictName(CheckVerdict verdict) {
  switch (verdict) {
    case CheckVerdict::kUpdate: return "update";
    case CheckVerdict::kBattery: return "battery";
    case CheckVerdict::kProduct: return "product";
    case CheckVerdict::kVersion: return "version";
    case CheckVerdict::kNoPhone: return "no_phone";
  }
  return "no_phone";
}

PhoneCheckResult checkPhone() {
  PhoneCheckResult result;
  // Runs after the initialisation published the carried software.
  if (softwareInfoKnown.load(std::memory_order_acquire)) result.file = describeProductInfo(hostProductInfo);
  result.status = kExitNoPhone;

  const bool found = probeForPhone();
  if (found) {
    result.port = portIndex.load(std::memory_order_relaxed);
    result.device = platform::SerialDevicePath(result.port).value_or("");
    // The session reads, then the callback refuses: it ends as failed
    // before the status record, and leaves no library error of its own.
    readBlocks = {};
    dlx::InstallInfoCallback(refuseAfterReading, 0);
    uint16_t voltage = 0;
    dlx::BfbPrepareUpdate(kChannel, result.port, &voltage, kSearchSpeed);
    dlx::InstallInfoCallback(onSoftwareInfo, 0);
    result.voltageMv = voltage;
    phoneVoltage.store(voltage, std::memory_order_relaxed);
    result.software = recordedPhoneSoftware();

    if (!readBlocks.read) {
      // A phone answered the identification but not the BFB session.
      HOST_TRACE("Check: the phone on COM%d did not answer its connection check.\r\n", result.port + 1);
      result.status = kExitPhoneCheckFailed;
    } else if (voltage == 0) {
      result.status = kExitNoPhone;  // the update too goes on as if no phone had answered
    } else if (voltage < kMinimumVoltageMv) {
      result.verdict = CheckVerdict::kBattery;
      result.status = kExitBatteryLow;
    } else {
      result.verdict = softwareVerdict(result.port, readBlocks.phone, readBlocks.file);
      result.status = result.verdict == CheckVerdict::kUpdate ? kExitSuccess : kExitSoftwareRefused;
    }
  }
  progressPercent.store(100.0f, std::memory_order_relaxed);
  HOST_TRACE("Check: %s, status %d.\r\n", checkVerdictName(result.verdict), result.status);
  letModemManagerBack();
  releasePortClaim();
  return result;
}
