// The store behind textLine: written only by the table loading.
#pragma once

#include <array>
#include <string>

#include "texts/text_lines.h"

using TextLines = std::array<std::string, kTextLineCount>;

// Replaces all text lines at once, converted with `codePage`; readers see
// either the old or the new set.
void replaceTextLines(TextLines lines, int codePage);
