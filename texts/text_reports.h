// What the language texts tell the program: their trace lines, and the error
// lines a front end shows when a table did not fit in memory. The texts sit
// below the host, so the host hands them where these go at start; until then
// (and in tools that never do) the texts report nothing.
#pragma once

#include <string>

struct TextReports {
  bool (*traceEnabled)() = nullptr;
  void (*traceLine)(const char* text) = nullptr;  // writes the text and a line end
  void (*showErrorLines)(const std::string& line1, const std::string& line2) = nullptr;
};

void setTextReports(const TextReports& reports);

bool textTraceEnabled();

// Writes the text as one trace line when tracing is on.
void textTraceLine(const std::string& text);

void showTextErrorLines(const std::string& line1, const std::string& line2);
