// What the terminal front end prints: text lines of the loaded language as
// UTF-8, and a progress bar that redraws itself on a terminal and prints a
// line per tenth otherwise (so logs stay short).
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class TerminalOutput {
 public:
  explicit TerminalOutput(std::FILE* out);

  // Text line n of the loaded table as UTF-8.
  static std::string text(int n);
  // 8-bit text made from the text lines (an error line, a composed line) as UTF-8.
  static std::string utf8(const std::string& codePageText);

  void line(const std::string& utf8Text);
  // The non-empty lines among them, each on its own line.
  void lines(const std::vector<std::string>& utf8Texts);
  void progress(int percent);
  // Ends a progress bar that is being drawn (before other output).
  void endProgress();
  bool interactive() const { return interactive_; }
  std::FILE* stream() const { return out_; }
  // Hears every non-empty line as it is printed (the JSON progress's messages).
  void setLineListener(std::function<void(const std::string&)> listener) { listener_ = std::move(listener); }

 private:
  std::FILE* out_;
  bool interactive_;
  int shownPercent_ = -1;
  bool barOpen_ = false;
  std::function<void(const std::string&)> listener_;
};
