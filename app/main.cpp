// UpdateTool: the program file that carries the phone's new software.
// "--cli" runs the update in the terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "cli/exit_status.h"
#include "cli/terminal_front_end.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  CliOptions options;
  std::string error;
  if (!parseCliOptions(arguments, &options, &error)) {
    std::fprintf(stderr, "UpdateTool: %s\n\n%s", error.c_str(), cliHelpText().c_str());
    return kExitUsage;
  }
  if (options.help) {
    std::fputs(cliHelpText().c_str(), stdout);
    return kExitSuccess;
  }
  if (!options.cli) {
    std::fprintf(stderr, "UpdateTool: this build has no window; run it with --cli.\n\n%s", cliHelpText().c_str());
    return kExitUsage;
  }
  return runTerminalFrontEnd(options);
}
