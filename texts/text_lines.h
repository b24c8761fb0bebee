// The language texts: 79 lines of the loaded table, in the current 8-bit code
// page, and the loading of a table from the tables compiled into the program.
// Plain C++ (no window toolkit), so the terminal front end uses it too.
#pragma once

#include <string>

constexpr int kTextLineCount = 79;

// Text line n (1..79) of the loaded table; empty before the first load and
// for n outside 1..79. Safe from any thread (a load replaces all lines at once).
std::string textLine(int n);

// Loads table `resource` (139 English, ...) into the text lines, converted with
// the current code page. True on success; false when the table cannot be had,
// and then the previous texts stay: out of memory (the error lines then show
// line 43 of the previous table), a table not compiled in, or a conversion
// that yields nothing (traced; the error lines are left alone).
bool loadLanguageTable(int resource);

// The code page a table is converted with (1252, 1251, 936, ...).
int codePage();
void setCodePage(int codePage);

// The code page the loaded text lines were converted with (the one to read
// them back with: a failed load leaves the previous lines).
int textLinesCodePage();

// 8-bit text of `codePage` as UTF-8, for a terminal or a log; characters the
// code page cannot carry were already its default character.
std::string codePageToUtf8(const std::string& text, int codePage);
