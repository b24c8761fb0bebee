/*
 * Serves --list-ports and --info, printing each either as an aligned text table or as a single
 * JSON object and returning the run's exit status. Both fetch their data from the host layer on
 * every call. The helpers in the anonymous namespace turn port and software fields into JSON
 * strings, state words and a UTC timestamp.
 */
#include "cli/information_commands.h"

#include <ctime>
#include <string>
#include <vector>

#include "host/run_status.h"
#include "host/carried_software.h"
#include "host/payload_keys.h"
#include "host/port_listing.h"
#include "host/program_path.h"
#include "host/shared_state.h"
#include "platform/printable_text.h"
#include "platform/system_time.h"

namespace {

std::string jsonString(const std::string& text) {
  std::string quoted = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\r': quoted += "\\r"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          quoted += escaped;
        } else {
          quoted += static_cast<char>(c);
        }
    }
  }
  return quoted + "\"";
}

// A member that is left out when the system does not know the value.
void optionalMember(std::string* object, const char* name, const std::string& value) {
  // Example: an empty usbSerial adds nothing, so a port without USB details has only the six fixed
  // members.
  if (!value.empty()) *object += std::string(", \"") + name + "\": " + jsonString(value);
}

std::string stateOf(const ListedPort& port) {
  // A port that is not offered reads ignored whether or not its device exists; existence decides
  // the word only for offered ports.
  if (!port.offered) return "ignored";
  return port.deviceExists ? "present" : "missing";
}

std::string usbText(const ListedPort& port) {
  // The vendor alone decides: without it the column shows "-" even when other USB fields are set.
  // Example: vendor 1234, product 5678 and serial AB give "USB 1234:5678 serial AB".
  if (port.usbVendor.empty()) return "-";
  std::string text = "USB " + port.usbVendor + ":" + port.usbProduct;
  if (!port.usbSerial.empty()) text += " serial " + port.usbSerial;
  if (!port.usbName.empty()) text += " \"" + port.usbName + "\"";
  return text;
}

// ISO 8601 in UTC: the same for every reader whatever the time zone.
std::string utcTime(uint32_t seconds) {
  const std::time_t time = seconds;
  std::tm utc{};
  // If the conversion fails the result is empty, which prints as "" in JSON and as nothing in
  // text. Example: 0 seconds gives 1970-01-01T00:00:00Z.
  if (!platform::UtcTime(time, &utc)) return {};
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

}  // namespace

int printPortList(bool json, std::FILE* out) {
  const std::vector<ListedPort> ports = listSerialPorts();
  if (json) {
    std::string text = "{\"ports\": [";
    for (size_t i = 0; i < ports.size(); ++i) {
      const ListedPort& port = ports[i];
      // Every entry starts on its own line indented by two spaces, and a comma comes before each
      // entry except the first.
      text += i == 0 ? "\n  " : ",\n  ";
      text += "{\"port\": " + jsonString(port.portName) + ", \"deviceName\": " + jsonString(port.deviceName) +
              ", \"device\": " + jsonString(port.devicePath) + ", \"state\": " + jsonString(stateOf(port)) +
              ", \"offered\": " + (port.offered ? "true" : "false") +
              ", \"deviceExists\": " + (port.deviceExists ? "true" : "false");
      optionalMember(&text, "usbVendor", port.usbVendor);
      optionalMember(&text, "usbProduct", port.usbProduct);
      optionalMember(&text, "usbSerial", port.usbSerial);
      optionalMember(&text, "usbName", port.usbName);
      text += "}";
    }
    // With no ports the result is {"ports": []} on one line; otherwise the closing bracket gets
    // its own line.
    text += ports.empty() ? "]}\n" : "\n]}\n";
    std::fputs(text.c_str(), out);
    return kExitSuccess;
  }
  if (ports.empty()) {
    std::fputs("No serial devices (set UPDATETOOL_SERIALCOMM, or connect the phone's cable).\n", out);
    return kExitSuccess;
  }
  // The header uses the same widths as the rows, so the columns line up; a longer value pushes the
  // rest of its row to the right.
  std::fprintf(out, "%-6s %-20s %-8s %s\n", "PORT", "DEVICE", "STATE", "USB");
  for (const ListedPort& port : ports) {
    // Names from a table file and strings from the device: shown, never obeyed.
    std::fprintf(out, "%-6s %-20s %-8s %s\n", platform::PrintableText(port.portName).c_str(),
                 platform::PrintableText(port.devicePath).c_str(), stateOf(port).c_str(),
                 platform::PrintableText(usbText(port)).c_str());
  }
  return kExitSuccess;
}

int printCarriedSoftware(bool json, std::FILE* out) {
  setProgramPath(ownProgramFile());
  CarriedSoftware software;
  std::string failure;
  // Each failure prints its reason on standard error, writes nothing to out, and returns the
  // initialisation's status for the same failure: the base plus 1, 2 or 6, which are statuses 11,
  // 12 and 16 in the help text.
  switch (readCarriedSoftware(&software, &failure)) {
    case CarriedSoftwareResult::kRead: break;
    case CarriedSoftwareResult::kLibraryRefused:
      std::fprintf(stderr, "UpdateTool: %s\n", failure.c_str());
      return kExitInitialisationBase + 1;
    case CarriedSoftwareResult::kPayloadUnreadable:
      std::fprintf(stderr, "UpdateTool: the software this program carries is unreadable: %s\n", failure.c_str());
      return kExitInitialisationBase + 2;
    case CarriedSoftwareResult::kContainerRefused:
      std::fprintf(stderr, "UpdateTool: %s\n", failure.c_str());
      return kExitInitialisationBase + 6;
  }
  // Computed once for both forms. The raw number is printed beside it, so the value can still be
  // read when the conversion gives an empty string.
  const std::string stamp = utcTime(software.payloadTimeStamp);
  if (json) {
    std::fprintf(out,
                 "{\"productType\": %s, \"projectName\": %s, \"version\": %s, \"compileDate\": %s, "
                 "\"compileTime\": %s, \"fileType\": %s, \"payloadTimeStamp\": %u, \"payloadTime\": %s, "
                 "\"developmentKeys\": %s}\n",
                 jsonString(software.productType).c_str(), jsonString(software.projectName).c_str(),
                 jsonString(software.version).c_str(), jsonString(software.compileDate).c_str(),
                 jsonString(software.compileTime).c_str(), jsonString(software.fileType).c_str(),
                 static_cast<unsigned>(software.payloadTimeStamp), jsonString(stamp).c_str(),
                 builtWithDevelopmentKeys() ? "true" : "false");
    return kExitSuccess;
  }
  std::fprintf(out,
               "Product type:       %s\n"
               "Project name:       %s\n"
               "Version:            %s\n"
               "Compile date, time: %s %s\n"
               "File type:          %s\n"
               "Payload time stamp: %s (%u)\n"
               "Keys:               %s\n",
               software.productType.c_str(), software.projectName.c_str(), software.version.c_str(),
               software.compileDate.c_str(), software.compileTime.c_str(), software.fileType.c_str(),
               stamp.c_str(), static_cast<unsigned>(software.payloadTimeStamp),
               builtWithDevelopmentKeys() ? "development keys (public signing half: not for release)" : "release");
  return kExitSuccess;
}
