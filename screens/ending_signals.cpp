#include "screens/ending_signals.h"

#include <cstdio>

#include "host/ending_signal.h"
#include "platform/program_end.h"
#include "texts/text_lines.h"

namespace screens {

std::optional<int> windowEndingStatus(int signal) {
  const EndingSignalVerdict verdict = judgeEndingSignal(signal);
  switch (verdict) {
    case EndingSignalVerdict::kDeferFirst:
      for (int n : {6, 7, 8}) std::fprintf(stderr, "%s\n", codePageToUtf8(textLine(n), textLinesCodePage()).c_str());
      std::fprintf(stderr, "%s\n", kSignalRefusedNote);
      return std::nullopt;
    case EndingSignalVerdict::kDefer: return std::nullopt;
    case EndingSignalVerdict::kEndNow:
    case EndingSignalVerdict::kEndAfter: break;
  }
  return endingStatus(verdict);
}

void endWithoutWindow() {
  const EndingSignalVerdict verdict = onEndingSignal();
  std::fflush(nullptr);
  platform::EndProgramNow(endingStatus(verdict));
}

}  // namespace screens
