// The UI tests' main: one CR05App per test process, offscreen unless a
// platform is named, with a runtime directory of its own for the instance guard.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ui/r05_app.h"
#include "ui/window_ending.h"
#include "ui_fixture.h"

namespace {
WindowEndingSignals* endingSignals = nullptr;
}  // namespace

WindowEndingSignals& uitest::EndingSignals() { return *endingSignals; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  char runtime[] = "/tmp/updatetool-ui-XXXXXX";
  if (mkdtemp(runtime) != nullptr) setenv("XDG_RUNTIME_DIR", runtime, 1);
  // No port of the machine's own: a test that wants ports names them in a table.
  setenv("UPDATETOOL_SERIALCOMM", "/dev/null", 0);
  int status = 0;
  {
    // As the program does: heard before the toolkit starts a thread.
    WindowEndingSignals signalsHeard;
    endingSignals = &signalsHeard;
    CR05App app(argc, argv);
    status = RUN_ALL_TESTS();
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtime, ignored);
  return status;
}
