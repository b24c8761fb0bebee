// Every wait of the host controller in one place. The defaults are the
// product's; tests and diagnostics shorten them through setHostTimings or the
// environment variable UPDATETOOL_HOST_TIMINGS ("name=ms,name=ms", names as
// the members below), read once by applyHostTimingsFromEnvironment.
#pragma once

#include <cstdint>
#include <string>

#include "doralex/timings.h"

struct HostTimings {
  uint32_t initNotifyDelayMs = 750;     // progress 100 to the language screen
  uint32_t probeOpenFailWaitMs = 1000;  // after a port that could not be opened
  uint32_t probeAnswerWaitMs = 2000;    // after each AT command
  uint32_t manualPreCheckWaitMs = 2000; // after the manual pre-check
  uint32_t searchResultWaitMs = 1000;   // after the search, before its result
  uint32_t updatePollMs = 500;          // polling the update's completion flags
  uint32_t finalStepWaitMs = 3333;      // each of the three waits after success
};

// The timings in force. Set before any host thread starts; read by them.
const HostTimings& hostTimings();
void setHostTimings(const HostTimings& timings);

// Parses "name=ms,..." onto `timings`; false (and the reason) on an unknown
// name or a value that is not a number of milliseconds.
bool parseHostTimings(const std::string& text, HostTimings* timings, std::string* error);

// Applies UPDATETOOL_HOST_TIMINGS when set; false with the reason when it is malformed.
bool applyHostTimingsFromEnvironment(std::string* error);

// A test and diagnostic switch: UPDATETOOL_LIBRARY_TIMINGS ("name=ms,...",
// names as the members of dlx::LibraryTimings) replaces the update library's
// waits at start, so whole updates against a simulated phone need not wait out
// the product's time-outs. The phone expects the product values: never set it
// for a real phone.
bool parseLibraryTimings(const std::string& text, dlx::LibraryTimings* timings, std::string* error);
bool applyLibraryTimingsFromEnvironment(std::string* error);
