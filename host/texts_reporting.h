// Connects the language texts to the host: their trace lines go to the trace
// file and their error lines to the shared state the front ends draw from.
#pragma once

void reportLanguageTextsThroughHost();
