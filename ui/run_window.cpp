#include "ui/run_window.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/host_timings.h"
#include "host/port_claim.h"
#include "host/run_status.h"
#include "ui/instance_guard.h"
#include "platform/program_end.h"
#include "platform/display_probe.h"
#include "ui/host_link.h"
#include "ui/r05_app.h"
#include "ui/window_ending.h"

int runWindow(int argc, char** argv, int noDisplayStatus) {
  std::string why;
  // A platform named outright (offscreen, a test's) is the user's choice.
  if (std::getenv("QT_QPA_PLATFORM") == nullptr && !platform::displayReachable(&why)) {
    std::fprintf(stderr,
                 "UpdateTool: no display for the window (%s).\n"
                 "Run the update in the terminal instead: UpdateTool --cli\n",
                 why.c_str());
    return noDisplayStatus;
  }
  if (!applyTimingOverrides(&why)) {
    std::fprintf(stderr, "UpdateTool: %s\n", why.c_str());
    return noDisplayStatus;
  }
  for (const std::string& refusal : {portLockRefusal(), InstanceGuard::placeRefusal()}) {
    if (refusal.empty()) continue;
    std::fprintf(stderr, "UpdateTool: %s\n", refusal.c_str());
    return kExitLockFolder;
  }
  // Heard before the toolkit starts its threads, so that none of them can be
  // ended by one.
  WindowEndingSignals endingSignals;
  int status = 0;
  {
    CR05App app(argc, argv);
    if (!app.InitInstance(ViewOptions{})) return 0;
    endingSignals.attach(app.mainFrame());
    app.exec();
    endingSignals.attach(nullptr);
    // The status of the outcome shown, or the one a signal ended the run with.
    status = endingSignals.status().value_or(app.mainFrame()->view()->runStatus());
    if (hostThreadRunning()) {
      // Ended in a step whose host thread still works (a search): the program
      // ends without waiting for it, as the refusal rules allow.
      std::fflush(nullptr);
      platform::EndProgramNow(status);
    }
  }
  return status;
}
