/*
 * Hands the language texts the host's trace switch and trace writer, and a callback storing both
 * error lines in the shared state.
 */
#include "host/texts_reporting.h"

#include "host/shared_state.h"
#include "host/trace.h"
#include "texts/text_reports.h"

void reportLanguageTextsThroughHost() {
  setTextReports({
      .traceEnabled = traceEnabled,
      .traceLine = traceLine,
      .showErrorLines =
          [](const std::string& line1, const std::string& line2) {
            setErrorLine1(line1);
            setErrorLine2(line2);
          },
  });
}
