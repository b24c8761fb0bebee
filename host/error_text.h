// Turns the latest library error into the lines the owner reads.
#pragma once

#include <cstdint>
#include <string>

#include "doralex/types.h"

// Fills `message` from the entry's parameters. At each conversion the next
// letter of the entry's descriptor decides the kind of value (s: the next
// text, any other letter: the next integer); the message's own conversion
// letter only shapes how that value is written, so a mismatched letter can
// never read a value of the wrong type. "%n" writes nothing anywhere; a
// conversion without a value left is copied as it stands; "%%" is a percent.
std::string composeLibraryMessage(const char* message, const dlx::LibraryErrorEntry& entry);

// From the latest entry of the channel's error list: sets libraryErrorText
// and errorLine1 (the user text of the row's alternate code, or "code text").
void composeErrorText(uint16_t channel);

// The text of an alternate code (0xF00..0xF07, 0xFFF) in the loaded language,
// or "Unknown Alternate Error Number %d occured".
std::string alternateErrorText(uint32_t alternateCode);
