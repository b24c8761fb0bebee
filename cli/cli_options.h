// The terminal front end's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct CliOptions {
  bool cli = false;               // --cli: run in the terminal
  bool help = false;              // --help
  bool version = false;           // --version
  bool acceptAgreement = false;   // --accept-agreement
  bool yes = false;               // --yes: answer the Continue prompts
  bool listPorts = false;         // --list-ports: print the serial device table and end
  bool info = false;              // --info: describe the carried software and end
  bool json = false;              // --json: --list-ports and --info as JSON
  std::optional<std::string> language;  // --language NAME
  bool manual = false;            // --manual: with --port, start by hand when no phone answers there
  std::optional<std::string> port;      // --port COMn: search that port only
  bool check = false;             // --check: read the phone and say whether it would be updated; write nothing
  bool progressJson = false;      // --progress json: standard output carries JSON lines only
  std::optional<std::string> log;       // --log FILE: append one JSON line for the run
};

// False with the reason on an unknown option or a missing value.
bool parseCliOptions(const std::vector<std::string>& arguments, CliOptions* options, std::string* error);

// The port index of "COM1".."COM12" (any case), or -1.
int portIndexFromName(const std::string& name);

// The text of --help.
std::string cliHelpText();
