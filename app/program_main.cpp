// UpdateTool: the program file that carries the phone's new software.
// Without options it opens its window; "--cli" runs the update in the terminal.
#include "app/program_main.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_options.h"
#include "host/payload_keys.h"
#include "host/run_status.h"
#include "cli/terminal_front_end.h"
#include "host/product_variant.h"
#include "host/texts_reporting.h"
#include "platform/ending_signals.h"
#ifdef UPDATETOOL_WITH_WINDOW
#ifdef _WIN32
#include "winui/run_window.h"
using winui::runWindow;
#else
#include "ui/run_window.h"
#endif
#endif

int programMain(int argc, char** argv, const ProductVariant& variant) {
  setProductVariant(variant);
  reportLanguageTextsThroughHost();
  // A closed output (a pipe whose reader went away) must not end a run that
  // may be changing a phone: its writes fail, and the run goes on.
  platform::IgnoreBrokenPipes();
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
  if (options.version) {
    std::printf("UpdateTool %s (%s)\n", variant.version, variant.name);
    if (builtWithDevelopmentKeys()) {
      std::puts("Built with the development keys: it accepts any software signed with their public\n"
                "signing half. Not for release.");
    }
    return kExitSuccess;
  }
  if (options.cli) return runTerminalFrontEnd(options);
#ifdef UPDATETOOL_WITH_WINDOW
  return runWindow(argc, argv, kExitUsage);
#else
  std::fprintf(stderr, "UpdateTool: this build has no window; run it with --cli.\n\n%s", cliHelpText().c_str());
  return kExitUsage;
#endif
}
