// The terminal the program runs in: answers typed at the terminal front end's
// prompts, read without the C library's streams (the ending-signal watcher
// flushes the output streams while a prompt waits, and must never wait for a
// lock the waiting read holds), and whether a stream is a terminal at all.
#pragma once

#include <cstdio>
#include <string>

namespace platform {

// One line of standard input, without its line end. False at the end of the
// input (or a failed read) when no character came before it.
bool ReadStandardInputLine(std::string* line);

// Standard input is a terminal (someone can answer).
bool StandardInputIsTerminal();

// `stream` writes to a terminal (a person reads it as it comes).
bool StreamIsTerminal(std::FILE* stream);

}  // namespace platform
