/*
 * Prints the outcome of a phone check, either as labelled lines for a person or as one JSON object
 * on a single line for a program. Both read the same PhoneCheckResult. They take the phone's and
 * the file's software facts from the check when it obtained them, and otherwise the file's facts
 * held in the result itself.
 */
#include "cli/check_report.h"

#include <nlohmann/json.hpp>

#include "cli/json_lines.h"
#include "host/host_threads.h"
#include "host/shared_state.h"
#include "platform/printable_text.h"

namespace {

using nlohmann::json;

// Missing facts appear in the JSON as null rather than as an empty string.
json textOrNull(const std::string& text) { return text.empty() ? json(nullptr) : json(text); }

std::string described(const SoftwareFacts& software) {
  // Each missing fact shows as "?", so an unknown version prints as "product, ?, compiled date".
  auto shown = [](const std::string& text) { return text.empty() ? std::string("?") : text; };
  return shown(software.productType) + ", " + shown(software.version) + ", compiled " + shown(software.compileDate);
}

// The reason in English, and the owner's line of the loaded language where there is one.
std::string englishReason(const PhoneCheckResult& result) {
  switch (result.verdict) {
    case CheckVerdict::kUpdate: return "would update";
    case CheckVerdict::kBattery: return "would not update: the battery is below 3.650 V";
    case CheckVerdict::kProduct: return "would not update: the phone's product type is not the file's";
    case CheckVerdict::kVersion: return "would not update: the software rules refuse its date or version";
    case CheckVerdict::kNoPhone: break;
  }
  // Reached for kNoPhone: with a port set, the reason names the connection check; without one, no
  // phone answered at all.
  return result.port >= 0 ? "would not update: the phone did not answer its connection check"
                          : "would not update: no phone answered";
}

}  // namespace

void printCheckText(const PhoneCheckResult& result, TerminalOutput& out) {
  out.line("");
  if (result.port >= 0) {
    // Ports are held zero-based and shown one-based, so port 0 prints as COM1; the device name is
    // made printable before it reaches the terminal.
    out.line("Port:    COM" + std::to_string(result.port + 1) + " (" + platform::PrintableText(result.device) + ")");
  } else {
    out.line("Port:    none");
  }
  if (result.software) out.line("Phone:   " + described(result.software->phone));
  out.line("File:    " + described(result.software ? result.software->file : result.file));
  if (result.voltageMv > 0) out.line("Voltage: " + voltageText(result.voltageMv));
  out.line("Verdict: " + englishReason(result));
  // After the English reason, some verdicts add a line in the loaded language: battery and no-port
  // from the text table, product and version from the host's error line.
  switch (result.verdict) {
    case CheckVerdict::kBattery: out.line(TerminalOutput::text(45)); break;
    case CheckVerdict::kProduct:
    case CheckVerdict::kVersion: out.line(TerminalOutput::utf8(errorLine1())); break;
    case CheckVerdict::kNoPhone:
      if (result.port < 0) out.line(TerminalOutput::text(56));
      break;
    case CheckVerdict::kUpdate: break;
  }
}

// Every key is always written, with null where a fact is missing. The line is flushed at once, so
// a reader on a pipe gets it before the program exits.
void printCheckJson(const PhoneCheckResult& result, std::FILE* out) {
  const SoftwareFacts file = result.software ? result.software->file : result.file;
  json answer = json::object();
  answer["port"] = result.port >= 0 ? json("COM" + std::to_string(result.port + 1)) : json(nullptr);
  answer["device"] = textOrNull(result.device);
  answer["product_type"] = result.software ? textOrNull(result.software->phone.productType) : json(nullptr);
  answer["phone_version"] = result.software ? textOrNull(result.software->phone.version) : json(nullptr);
  answer["phone_compile_date"] = result.software ? textOrNull(result.software->phone.compileDate) : json(nullptr);
  answer["file_product_type"] = textOrNull(file.productType);
  answer["file_version"] = textOrNull(file.version);
  answer["file_compile_date"] = textOrNull(file.compileDate);
  // Written even when 0, whereas the text output leaves the voltage out in that case.
  answer["voltage_mv"] = result.voltageMv;
  answer["verdict"] = checkVerdictName(result.verdict);
  answer["status"] = result.status;
  const std::string line = jsonLine(answer) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  std::fflush(out);
}
