// The window's side of the languages: the installed fonts reported to the
// script support table, the screens' font, and the drop-down list of
// languages or COM ports. The language logic itself lives in texts/.
#pragma once

#include <QFont>

class QComboBox;

// The screens' font: `pixelHeight` high, `weight` 400 or 700, in the language's face.
QFont screenFont(int pixelHeight, int weight);

// Reports which script groups the installed font families can draw, then
// chooses and loads the language the program starts in and its font.
void startLanguageAndFont();

// Fills the list for the current step: the present COM ports on the port
// choice, else the languages, and selects the current entry.
void fillChoiceList(QComboBox* list);

// Switches to the list's selected language. False when nothing is selected.
bool switchLanguage(QComboBox* list);

// Puts the language state back to its start (tests run many views in one process).
void resetLanguageState();
