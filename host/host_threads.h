// The host's two threads. Each is started by the front end (window or
// terminal) with the sink its notifications go to, and ends by posting one.
#pragma once

#include "host/phone_probe.h"
#include "host/shared_state.h"

// The update's channel, the search's speed and the battery rule's limit,
// shared by the update's worker and the read-only check.
constexpr uint16_t kUpdateChannel = 0;
constexpr uint32_t kSearchSpeed = 57600;
constexpr uint16_t kMinimumVoltageMv = 3650;

// Starts the library, loads and verifies the embedded payload, hands it to
// the library, installs the BFB and information callbacks and lists the COM
// ports. Posts (1, 0) on success, (0, 1..6) on failure.
int initialisationThread(NotificationSink* view);

// Searches the phone (or, with manualMode, starts on portIndex), checks it
// over BFB, runs the update and tests the new software. Posts (3, 1..3),
// (4, 1), (6, 1), (7, 1) or (8, 0).
int workerThread(NotificationSink* view);

// The search's probe of the present ports (all, or searchOnlyPort) in
// order, each claimed for the run while it is probed; true when a phone
// answered, portIndex then names its port and `mode` how it answered.
bool probeForPhone(ProbedMode* mode = nullptr);

// Formats a voltage in mV as "%d.%03d V".
std::string voltageText(unsigned millivolts);

// Waits the given time; the host's only way of waiting.
void hostSleepMs(unsigned milliseconds);
