// Every wait of the host controller in one place. The defaults are the
// product's; tests shorten them through setHostTimings, or through timing
// overrides that only the test program installs (app/timings_from_environment.h).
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

// The same for the update library's waits ("name=ms,...", names as the
// members of dlx::LibraryTimings).
bool parseLibraryTimings(const std::string& text, dlx::LibraryTimings* timings, std::string* error);

// Shortened waits for whole runs against a simulated phone. The program that
// ships installs none, so nothing outside can shorten its waits: the phone
// expects the product's. The test program's main installs a source before
// anything else runs; the front ends apply it once at their start.
using TimingOverrides = bool (*)(std::string* error);
void setTimingOverrides(TimingOverrides source);
// Applies the installed overrides; true (and nothing changed) without any,
// false with the reason when they are malformed.
bool applyTimingOverrides(std::string* error);
// True in the programs the tests run (they install the overrides): test-only
// behaviour of the window (its snapshots) keys on it.
bool testTimingsInstalled();
