// The host's trace file "QuorTest.txt" in the working directory. Tracing is on
// only when that file exists at start as a regular file of the user running
// the program; the program never creates it. It is opened once, at start, and
// every write goes straight to it, so a trace survives an abrupt end.
#pragma once

// Truncates an existing trace file and writes the header of this run; returns
// the value of traceEnabled (false when there is no trace file). A file of
// that name that is a link, a FIFO, a device or another user's is left as it
// is: the run goes on untraced and says so in one line on standard error.
bool startTrace();

// Set once by startTrace; callers test it before writing.
bool traceEnabled();

// Appends the formatted text as it stands (the texts carry their own "\r\n").
void traceAppend(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Appends the text and "\r\n"; does nothing when the file cannot be opened.
void traceLine(const char* text);

// Appends "\r\n", the local time "HH:MM:SS ", the text and "\r\n".
void traceTimedLine(const char* text);

// Appends the formatted text when tracing is on: the way every host step traces.
#define HOST_TRACE(...)                             \
  do {                                              \
    if (traceEnabled()) traceAppend(__VA_ARGS__);   \
  } while (0)
