// Small UTF-8 helpers for language names: list entries are counted in
// characters, and names are compared without regard to case.
#pragma once

#include <string>
#include <string_view>

// The next character of `text` from `pos` (advanced past it). A byte that
// begins no well-formed character stands for itself as 0xDC00 | byte:
// distinct from every real letter.
char32_t nextCharacter(std::string_view text, size_t& pos);

// `text` cut to at most `characters` characters (never inside a character).
std::string firstCharacters(std::string_view text, size_t characters);

// `text` with its first character upper-cased when it is an ASCII letter.
std::string withAsciiCapital(std::string_view text);

// Case-insensitive comparisons: ASCII, Latin, Greek and Cyrillic letters fold
// to lower case; everything else compares as it stands.
bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
// Orders by the folded characters: below 0 when `a` comes first, 0 when equal.
int compareIgnoringCase(std::string_view a, std::string_view b);
