/*
 * Gathers what a run learned about the phone and the steps it showed, and turns this into the
 * --log line and the final event of --progress json. Phone facts come from shared atomic state and
 * the recorded phone software. The step list is guarded by mutex_, so adding steps and reading
 * them for the line are kept apart. outcomeName and failureCode map an exit status to a word and
 * to the update library's latest error.
 */
#include "cli/run_record.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "cli/step_names.h"
#include "doralex/doralex.h"
#include "host/error_text.h"
#include "host/phone_software.h"
#include "host/run_status.h"
#include "host/shared_state.h"
#include "platform/serial_device_details.h"
#include "platform/serial_device_table.h"
#include "platform/system_time.h"

namespace {

using nlohmann::json;

json textOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

// Local time with its offset, e.g. 2026-12-13T17:40:02+01:00.
std::string isoTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  platform::LocalTime(now, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
  const std::optional<int> offset = platform::UtcOffsetMinutes(now);
  if (!offset) return stamp;  // no offset known: local time as it stands
  const int minutes = *offset < 0 ? -*offset : *offset;
  char iso[48];
  // Example: an offset of -90 minutes becomes 90 minutes, written as -01:30 after the time.
  std::snprintf(iso, sizeof iso, "%s%c%02d:%02d", stamp, *offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  return iso;
}

// The library error behind a failure that has one, as the update left it.
std::optional<uint32_t> failureCode(int status) {
  switch (status) {
    case kExitPhoneCheckFailed:
    case kExitStartRefused:
    case kExitUpdateFailed:
    case kExitTestFailed:
    case kExitDeviceChanged:
    case kExitSoftwareRefused: break;
    default: return std::nullopt;
  }
  // Only the low 16 bits are kept. A zero code means the library left no error, and no code is
  // reported.
  const uint32_t code = dlx::GetLatestLibraryError(0).code & 0xFFFF;
  if (code == 0) return std::nullopt;
  return code;
}

std::string hexCode(uint32_t code) {
  char text[16];
  // Always at least three upper-case hex digits: 0x1A prints as 0x01A, and 0x1234 as 0x1234.
  std::snprintf(text, sizeof text, "0x%03X", code);
  return text;
}

}  // namespace

const char* outcomeName(int status) {
  // Every status strictly between the initialisation base and no-phone counts as an initialisation
  // failure, so 11 to 16 share one word.
  if (status > kExitInitialisationBase && status < kExitNoPhone) return "initialisation_failed";
  switch (status) {
    case kExitSuccess: return "success";
    case kExitUsage: return "usage";
    case kExitNoPhone: return "no_phone";
    case kExitBatteryLow: return "battery";
    case kExitPhoneCheckFailed: return "phone_check_failed";
    case kExitStartRefused: return "start_refused";
    case kExitUpdateFailed: return "update_failed";
    case kExitTestFailed: return "test_failed";
    case kExitPortInUse: return "port_in_use";
    case kExitDeviceChanged: return "device_changed";
    case kExitSoftwareRefused: return "software_refused";
    case kExitAgreementDeclined: return "agreement_declined";
    case kExitInterrupted: return "interrupted";
    case kExitContinueDeclined: return "continue_declined";
    default: return "unexpected";
  }
}

void RunRecord::stepShown(int step) {
  // A check passes the language screen without stopping there.
  if (check_ && step == StepLanguage) return;
  std::lock_guard lock(mutex_);
  // A step shown twice in a row is recorded once, so its time keeps running from the first
  // showing.
  if (!steps_.empty() && steps_.back().step == step) return;
  steps_.push_back({step, std::chrono::steady_clock::now()});
}

std::optional<int> RunRecord::phonePort() const {
  if (ownPort_ >= 0) return ownPort_;
  // Without --port the port is known once a phone answered the search.
  const bool answered = recordedPhoneSoftware().has_value() || phoneVoltage.load(std::memory_order_relaxed) > 0 ||
                        manualMode.load(std::memory_order_relaxed);
  // Until the phone has answered, the port is null whatever portIndex holds.
  if (!answered) return std::nullopt;
  return portIndex.load(std::memory_order_relaxed);
}

json RunRecord::phoneFacts() const {
  json facts = json::object();
  const std::optional<int> port = phonePort();
  std::string device;
  if (port) device = platform::SerialDevicePath(*port).value_or("");
  // The index is zero-based: index 0 is named COM1.
  facts["port"] = port ? json("COM" + std::to_string(*port + 1)) : json(nullptr);
  facts["device"] = textOrNull(device);
  const std::optional<PhoneSoftware> software = recordedPhoneSoftware();
  facts["product_type"] = software ? textOrNull(software->phone.productType) : json(nullptr);
  facts["phone_version"] = software ? textOrNull(software->phone.version) : json(nullptr);
  facts["phone_compile_date"] = software ? textOrNull(software->phone.compileDate) : json(nullptr);
  // The carried software is known once the initialisation has published it.
  const bool fileKnown = softwareInfoKnown.load(std::memory_order_acquire);
  // Acquire ordering on softwareInfoKnown means hostProductInfo is read only after the
  // initialisation has published it; until then file_version is null.
  facts["file_version"] = fileKnown ? textOrNull(describeProductInfo(hostProductInfo).version) : json(nullptr);
  const uint16_t voltage = phoneVoltage.load(std::memory_order_relaxed);
  // A voltage of 0 means none was read, and it is written as null.
  facts["voltage_mv"] = voltage > 0 ? json(voltage) : json(nullptr);
  return facts;
}

json RunRecord::logLine(int status) const {
  const json facts = phoneFacts();
  json line = json::object();
  line["schema"] = 1;
  line["time"] = isoTimeNow();
  line["run"] = check_ ? "check" : "update";
  line["port"] = facts["port"];
  line["device"] = facts["device"];
  std::string usbSerial;
  // The USB serial is looked up only when a device path is known.
  if (facts["device"].is_string()) usbSerial = platform::DescribeSerialDevice(facts["device"].get<std::string>()).usbSerial;
  line["usb_serial"] = textOrNull(usbSerial);
  line["product_type"] = facts["product_type"];
  line["version_before"] = facts["phone_version"];
  // After a successful update the phone runs the carried software.
  line["version_after"] = !check_ && status == kExitSuccess ? facts["file_version"] : json(nullptr);
  line["voltage_mv"] = facts["voltage_mv"];
  json steps = json::array();
  {
    std::lock_guard lock(mutex_);
    const auto now = std::chrono::steady_clock::now();
    for (size_t i = 0; i < steps_.size(); ++i) {
      // Each step lasts until the next one began, and the last one lasts until now. Seconds are
      // rounded to milliseconds: 1.23456 becomes 1.235.
      const auto end = i + 1 < steps_.size() ? steps_[i + 1].began : now;
      const double seconds = std::chrono::duration<double>(end - steps_[i].began).count();
      steps.push_back({{"name", stepName(steps_[i].step)}, {"seconds", std::round(seconds * 1000) / 1000}});
    }
  }
  line["steps"] = steps;
  line["status"] = status;
  const std::optional<uint32_t> code = failureCode(status);
  line["error_code"] = code ? json(hexCode(*code)) : json(nullptr);
  return line;
}

json RunRecord::endEvent(int status) const {
  json end = json::object();
  end["schema"] = 1;
  end["event"] = "end";
  end["status"] = status;
  end["outcome"] = outcomeName(status);
  // Only failures with a library code get error_code and error_text; error_text is an empty string
  // when the code has no row in the error table.
  if (const std::optional<uint32_t> code = failureCode(status)) {
    end["error_code"] = hexCode(*code);
    const dlx::ErrorTextRow* row = dlx::FindErrorText(*code);
    end["error_text"] = row ? composeLibraryMessage(row->message, dlx::GetLatestLibraryError(0)) : std::string();
  }
  return end;
}
