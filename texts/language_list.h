// The languages of the drop-down list and the change of language when the
// user picks one. Plain logic: the window's list box (and the terminal) show
// the entries and hand back the chosen one.
#pragma once

#include <optional>
#include <string>
#include <vector>

// The entries for the script support table as detected: English by its native
// name; every other language by its native name when its script group is the
// system's, by its English name when only a font for the group is installed,
// not at all otherwise ("Brazilian" is always the English word). Sorted.
std::vector<std::string> languageListEntries();

// The entry to select among `entries`: the first that begins with the
// current language name (ignoring case); nullopt when none does.
std::optional<size_t> preselectedLanguageEntry(const std::vector<std::string>& entries);

// Switches to the chosen entry; false when no entry is chosen. Choosing the
// current entry changes nothing. Otherwise every language the entry names
// (by native or English name; a later match loads again) has its table
// loaded with its own code page and character set; an entry of no language
// loads English. The font face is chosen afresh. A table that fails to load
// leaves the previous language in force (texts, code page, character set,
// name). The window traces "Selected Font: " and repaints afterwards.
bool switchLanguage(const std::optional<std::string>& chosenEntry);
