/*
 * Prints text lines converted to UTF-8, plus a percentage bar, on one stream; line() first closes
 * any open bar and passes each non-empty line to the listener. On a terminal the bar is redrawn in
 * place after a carriage return; otherwise a line is printed only when the tens digit changes or
 * at 100.
 */
#include "cli/terminal_output.h"

#include "platform/terminal.h"
#include "texts/text_lines.h"

namespace {
constexpr int kBarWidth = 40;
}

TerminalOutput::TerminalOutput(std::FILE* out) : out_(out), interactive_(platform::StreamIsTerminal(out)) {}

std::string TerminalOutput::text(int n) { return utf8(textLine(n)); }

std::string TerminalOutput::utf8(const std::string& codePageText) {
  return codePageToUtf8(codePageText, textLinesCodePage());
}

void TerminalOutput::line(const std::string& utf8Text) {
  endProgress();
  std::fprintf(out_, "%s\n", utf8Text.c_str());
  std::fflush(out_);
  if (listener_ && !utf8Text.empty()) listener_(utf8Text);
}

void TerminalOutput::lines(const std::vector<std::string>& utf8Texts) {
  for (const std::string& text : utf8Texts) {
    if (!text.empty()) line(text);
  }
}

void TerminalOutput::progress(int percent) {
  if (percent < 0) return;
  if (percent > 100) percent = 100;
  if (percent == shownPercent_) return;
  if (interactive_) {
    // With 40 columns, 57 percent fills 57*40/100 = 22 columns with '#' and leaves 18 dots.
    const int filled = percent * kBarWidth / 100;
    std::fprintf(out_, "\r  [%s%s] %3d%%", std::string(filled, '#').c_str(),
                 std::string(kBarWidth - filled, '.').c_str(), percent);
    barOpen_ = true;
  } else if (shownPercent_ < 0 || percent / 10 != shownPercent_ / 10 || percent == 100) {
    std::fprintf(out_, "  %d%%\n", percent);
  } else {
    return;
  }
  shownPercent_ = percent;
  std::fflush(out_);
}

void TerminalOutput::endProgress() {
  if (barOpen_) std::fputc('\n', out_);
  barOpen_ = false;
  // Resetting to -1 makes the next progress call print even a percent equal to the last one shown.
  shownPercent_ = -1;
}
