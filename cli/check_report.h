// The answer of --check: for a person (the verdict in the chosen language
// where its text exists, English otherwise) or as one JSON object.
#pragma once

#include <cstdio>

#include "cli/terminal_output.h"
#include "host/phone_check.h"

void printCheckText(const PhoneCheckResult& result, TerminalOutput& out);
void printCheckJson(const PhoneCheckResult& result, std::FILE* out);
