// Stable English names of the host's steps, for JSON lines and the run's log.
#pragma once

// "search", "erase", ...; "step-N" for a step without a name.
const char* stepName(int step);
