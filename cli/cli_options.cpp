/*
 * Turns the terminal front end's arguments into a CliOptions, and supplies the port-name rule and
 * the --help text. parseCliOptions walks the arguments once. Options that take a value consume the
 * argument after them. It then rejects forbidden combinations and switches on terminal mode for
 * the commands that only work there. portIndexFromName is the parser's rule for --port and gives a
 * zero-based index. cliHelpText joins raw text with macros chosen per platform at compile time, so
 * the help differs between Windows and other systems.
 */
#include "cli/cli_options.h"

#include <cctype>


// Builds into a local CliOptions and copies it to *options only after every check passes, so after
// any error the caller's options are unchanged; *error is written only on failure. A repeated
// option is accepted: a flag stays set, and the last value of --port, --log or --language wins.
bool parseCliOptions(const std::vector<std::string>& arguments, CliOptions* options, std::string* error) {
  CliOptions result;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Captures i by reference and advances it past the consumed value, so the loop never reads
    // that value again as an option. Example: {"--port", "COM3"} sets port to COM3, and the loop
    // ends after one pass.
    auto value = [&](std::optional<std::string>* target) {
      // An option given as the last argument has no value: "--log" alone fails with "--log needs a
      // value".
      if (i + 1 >= arguments.size()) {
        *error = argument + " needs a value";
        return false;
      }
      *target = arguments[++i];
      return true;
    };
    if (argument == "--cli") {
      result.cli = true;
    } else if (argument == "--help" || argument == "-h") {
      result.help = true;
    } else if (argument == "--version") {
      result.version = true;
    } else if (argument == "--accept-agreement") {
      result.acceptAgreement = true;
    } else if (argument == "--yes" || argument == "-y") {
      result.yes = true;
    } else if (argument == "--list-ports") {
      result.listPorts = true;
    } else if (argument == "--info") {
      result.info = true;
    } else if (argument == "--manual") {
      result.manual = true;
    } else if (argument == "--json") {
      result.json = true;
    } else if (argument == "--check") {
      result.check = true;
    } else if (argument == "--progress") {
      std::optional<std::string> form;
      if (!value(&form)) return false;
      // json is the only accepted form; only the resulting bool is kept, so the text is read into
      // a temporary.
      if (*form != "json") {
        *error = "--progress takes json, not \"" + *form + "\"";
        return false;
      }
      result.progressJson = true;
    } else if (argument == "--log") {
      if (!value(&result.log)) return false;
      // Refuses only an empty name such as --log ""; this function makes no other check of the
      // path.
      if (result.log->empty()) {
        *error = "--log needs a file name";
        return false;
      }
    } else if (argument == "--language") {
      // Any text is accepted here; this function does not check whether it names a language.
      if (!value(&result.language)) return false;
    } else if (argument == "--port") {
      if (!value(&result.port)) return false;
      // Checked at once with the same rule used for port selection: "com3" passes, while "COM13"
      // or "COM03" stops parsing with this error.
      if (portIndexFromName(*result.port) < 0) {
        *error = "--port takes COM1 to COM12, not \"" + *result.port + "\"";
        return false;
      }
    } else {
      *error = "unknown option \"" + argument + "\"";
      return false;
    }
  }
  // Counts the three print-and-end commands by adding the bools as 0 or 1, and at most one may be
  // set. Example: --info --check gives 2 and fails.
  if (static_cast<int>(result.listPorts) + static_cast<int>(result.info) + static_cast<int>(result.check) > 1) {
    *error = "--list-ports, --info and --check cannot be combined";
    return false;
  }
  // --json only changes the form of those three commands' output, so on its own or with an update
  // it is refused.
  if (result.json && !result.listPorts && !result.info && !result.check) {
    *error = "--json goes with --list-ports, --info or --check";
    return false;
  }
  // A check gives one answer, so progress lines have no place in it; its JSON form is --json.
  if (result.check && result.progressJson) {
    *error = "--check prints one answer, not progress: use --check --json for it as JSON";
    return false;
  }
  if (result.check && result.manual) {
    *error = "--check never starts an update by hand: leave out --manual";
    return false;
  }
  // The listing commands have no run to report, so progress lines and the log line are refused
  // with them.
  if ((result.listPorts || result.info) && (result.progressJson || result.log)) {
    *error = "--progress and --log go with an update or --check";
    return false;
  }
  // This test comes after the --check tests, so --check --manual reports the check error even
  // without --port.
  if (result.manual && !result.port) {
    *error = "--manual needs --port COMn: the port to start the update by hand on";
    return false;
  }
  // Both only print: they are terminal commands with or without --cli.
  if (result.listPorts || result.info) result.cli = true;
  // A check, JSON progress and the run's record belong to the terminal front end.
  if (result.check || result.progressJson || result.log) result.cli = true;
  *options = result;
  return true;
}

// Accepts only COM followed by one or two digits with no leading zero, letters in any case, and
// returns the number minus one. Examples: "COM1" gives 0, "com12" gives 11, "COM13" gives -1 (out
// of range), "COM05" gives -1 (leading zero), and "COM" and "COM123" give -1 (length).
int portIndexFromName(const std::string& name) {
  // A length of 4 or 5 leaves one or two characters after COM, so digits below is never empty and
  // stoi cannot overflow.
  if (name.size() < 4 || name.size() > 5) return -1;
  for (int i = 0; i < 3; ++i) {
    // The cast keeps toupper's argument in the unsigned char range for bytes above 0x7F.
    if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) return -1;
  }
  const std::string digits = name.substr(3);
  // Rejects COM0 as well as COM01..COM09, so each port has only one spelling.
  if (digits[0] == '0') return -1;
  for (char c : digits) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
  }
  const int number = std::stoi(digits);
  // Only 1..12 are ports; COM0 was already refused above, so COM13..COM99 are the values that end
  // here.
  return number >= 1 && number <= 12 ? number - 1 : -1;
}

namespace {

// The paragraphs that differ with the system the program was built for.
#ifdef _WIN32
#define kUserLocaleSource " (Windows' user locale)"
// Each paragraph is one string built from adjacent literals, and is spliced into the help text by
// the same literal concatenation.
#define kSignalsParagraph \
  "Ctrl-C or Ctrl-Break end the program while the phone is untouched (status 31).\n" \
  "From the moment the phone is being changed (its status record is written and it\n" \
  "restarts into its loader, or a manual start connects to its loader) until the\n" \
  "update has ended, they are refused: the update goes on, the program then ends by\n" \
  "itself with the update's own status. Windows does not let a console program\n" \
  "refuse a closed console window, a log-off or a shut-down: do not close the\n" \
  "window while the phone is being changed. Windows is kept from sleeping meanwhile.\n"
// Shown in the Ports paragraph as the source of COM names when UPDATETOOL_SERIALCOMM is not used.
#define kSystemPortTable "the registry's Hardware\\DeviceMap\\SerialComm"
// Empty on Windows, so the exit-status list there has no status 29 line.
#define kLockFolderStatus ""
#else
#define kUserLocaleSource " (LC_ALL, LC_MESSAGES or LANG)"
#define kSignalsParagraph \
  "Ctrl-C, Ctrl-\\, Ctrl-Z, a kill or a closed terminal end the program while the\n" \
  "phone is untouched (status 31). From the moment the phone is being changed (its\n" \
  "status record is written and it restarts into its loader, or a manual start\n" \
  "connects to its loader) until the update has ended, they are refused: the update\n" \
  "goes on, the program then ends by itself with the update's own status. A closed\n" \
  "output (a pipe whose reader went away) stops the output, not the update. The\n" \
  "session is kept from shutting down or sleeping meanwhile.\n"
#define kSystemPortTable "the system's serial devices"
// A complete table line with its own indentation and line end; in the help text it falls between
// statuses 28 and 30.
#define kLockFolderStatus "  29  the folder for lock files is not the user's own: remove it and start again\n"
#endif

}  // namespace

// The whole text is one constant assembled at compile time, and the function returns a copy of it.
// A macro cannot expand inside a raw string, so each macro stands between a closing )" and a new
// R"( and is joined to its neighbours by adjacent-literal concatenation.
std::string cliHelpText() {
  return R"(Usage: UpdateTool
       UpdateTool --cli [--language NAME] [--accept-agreement] [--port COMn [--manual]] [--yes]
                  [--progress json] [--log FILE]
       UpdateTool --check [--port COMn] [--json] [--language NAME] [--log FILE]
       UpdateTool --cli --list-ports [--json]
       UpdateTool --cli --info [--json]

Updates the software of an R10, R11, R12 or R12X phone with the software this
program carries. Without options it opens its window. With --cli it runs in the
terminal and walks the same steps as the window: the agreement, the connection
of the phone, the search on every COM port, the update and the test of the new
software, and prints each step's text.

Options:
  --cli                 run in the terminal instead of the window
  --language NAME       the language of the texts, by its English or its own name
                        ("German" or "Deutsch", any case); without it the language
                        of the user's locale)" kUserLocaleSource R"(, else
                        English
  --accept-agreement    accept the end-user agreement without being asked
  --port COMn           search for the phone on COMn only: the same identity check,
                        battery rule and software checks as the search of every port
  --manual              with --port: when no phone answers there, start the update
                        by hand on that port (switch the phone on when asked)
                        without being asked first
  --yes, -y             answer the Continue prompts without waiting for Enter (it
                        never starts an update by hand)
  --list-ports          list the serial device table as this program sees it (COM
                        name, device, present or ignored, USB vendor:product and
                        serial number) and end
  --info                describe the software this program carries (product type,
                        version, compile date and time, file type, payload time
                        stamp) and end
  --json                print --list-ports, --info or --check as JSON
  --check               find the phone as the update would (the search, or --port)
                        and read its voltage, product type, version and compile
                        date over BFB, then stop: nothing is written, the phone is
                        not restarted. Prints the port, the phone's and the file's
                        software, the voltage and whether this program would update
                        it; ends with the status the update would end with there
                        (0 would update, 20 no phone, 21 battery, 22 no answer over
                        BFB, 28 the software rules refuse it). No agreement needed.
                        With --json one object: port, device, product_type,
                        phone_version, phone_compile_date, file_product_type,
                        file_version, file_compile_date, voltage_mv, verdict
                        ("update", "battery", "product", "version", "no_phone"),
                        status
  --progress json       during an update, standard output carries only JSON lines,
                        one per event, each with "schema": 1 and "event": step,
                        progress, phone, message, and last end; the human text
                        goes to standard error (see the manual page)
  --log FILE            at the end of the run (update or check, any outcome, also
                        when a signal ended it) append one JSON line to FILE: time,
                        port, device, usb_serial, product_type, version_before,
                        version_after, voltage_mv, steps, status, error_code, run,
                        schema. Runs may share the file; a folder or a symbolic
                        link is refused (status 2)
  --version             show the program's version (and whether it was built with
                        the public development keys) and end
  --help, -h            show this text

)" kSignalsParagraph R"(When standard input is not a terminal, a question that still needs an answer ends
the run: the agreement without --accept-agreement, the manual start without
--manual.

Several phones at once: run one UpdateTool --cli --port COMn per port, after a
pre-flight with UpdateTool --check --json --port COMn (scripts/bench-example.sh
does both). A run holds its port for as long as it runs and a second run on the
same port is refused (exit status 26); the runs take turns for the connection
step of a manual start. A checked phone stays in its service mode; the search
finds it there again, with every check of an ordinary update. A battery read
below 3.650 V refuses the update on every road, the manual start included.

Ports: COM1..COM12 come from the file named by UPDATETOOL_SERIALCOMM (lines
"DEVICE-NAME COMn DEVICE-PATH") or from )" kSystemPortTable R"(, read again
at every search. A device keeps its COM name for the whole run, and the update
stops (status 27) when a name comes to stand for another device.
Texts are printed as UTF-8 in every language.
A trace of the run is written to QuorTest.txt when that file exists in the
working directory.

Exit status:
   0  the update was successful
   1  an unexpected notification ("Default Error")
   2  the command line is wrong, or --port names no device
  11  initialisation: the update library could not be started
  12  initialisation: the software this program carries is unreadable
  13  initialisation: no memory for the update container
  14  initialisation: no memory for the port list
  15  initialisation: no COM port on this machine
  16  initialisation: the update container was refused
  20  no phone answered (and no manual start was made)
  21  the phone's battery is too low
  22  a phone answered, but its connection check failed
  23  the update could not be started
  24  the update failed
  25  the new software did not answer its test
  26  --port: another run works on that port
  27  the port's device changed during the run: the update stopped
  28  --check: the software rules refuse the phone (product type, date or version)
)" kLockFolderStatus R"(  30  the agreement was declined (or not answered without a terminal)
  31  ended by a signal before the phone was being changed
  32  Continue was declined, or standard input ended at a question
)";
}
