// The window's side of the languages: the installed fonts the toolkit knows
// of (for the script support table), the face it really draws with, and the
// screens' fonts as QFonts. The language logic itself lives in texts/ and the
// list's in screens/.
#pragma once

#include <QFont>

#include <string>

#include "screens/drawing.h"
#include "texts/script_support.h"

// The screens' font: `pixelHeight` high, `weight` 400 or 700, in the language's face.
QFont screenFont(int pixelHeight, int weight);

// Per script group: is there an installed family that draws it, and which.
InstalledScriptFonts installedScriptFonts();

// The family the toolkit draws `font` with.
std::string selectedFontFace(const screens::Font& font);

// Puts the language state back to its start (tests run many views in one process).
void resetLanguageState();
