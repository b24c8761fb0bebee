// Helpers of the language-choice tests: a trace file to read the new lines
// of, and whether the loaded texts are a given table's.
#pragma once

#include <string>
#include <vector>

#include "host/trace.h"
#include "payload/payload_test_support.h"
#include "table_text.h"
#include "texts/text_lines.h"

// A scratch working directory with the trace file switched on.
class TraceFile {
 public:
  TraceFile() {
    writeBytes("QuorTest.txt", {});
    startTrace();
    read_ = readText("QuorTest.txt").size();
  }
  // What was traced since the last call.
  std::string newLines() {
    const std::string all = readText("QuorTest.txt");
    const std::string fresh = all.substr(read_);
    read_ = all.size();
    return fresh;
  }

 private:
  ScratchDirectory directory_;
  size_t read_ = 0;
};

// The loaded text lines, read back with the code page they were made with,
// are exactly table `resource`'s lines.
inline bool loadedTextsAre(int resource) {
  const std::vector<std::string> expected = tableLinesUtf8(resource);
  if (expected.size() != static_cast<size_t>(kTextLineCount)) return false;
  for (int n = 1; n <= kTextLineCount; ++n) {
    if (codePageToUtf8(textLine(n), textLinesCodePage()) != expected[n - 1]) return false;
  }
  return true;
}
