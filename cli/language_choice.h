// The language of the terminal's texts.
#pragma once

#include <optional>
#include <string>

// Loads the texts: of the named language (its English or its native name,
// ignoring case) with its own code page, or without a name the language the
// user's locale chooses, as the window starts in. False with the reason when
// the name is unknown or the table cannot be loaded.
bool chooseLanguage(const std::optional<std::string>& name, std::string* error);

// The loaded language runs right to left (its numbers go first in composed lines).
bool rightToLeft();
