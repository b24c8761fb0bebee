// The language of the terminal's texts.
#pragma once

#include <optional>
#include <string>

// Loads the table of the named language (English when none is named) with
// its code page. False with the reason when the name is unknown or its table
// is not in this program.
bool chooseLanguage(const std::optional<std::string>& name, std::string* error);

// The loaded language runs right to left (its numbers go first in composed lines).
bool rightToLeft();
