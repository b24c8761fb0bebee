// The screens' language: which table is loaded, its character set and font,
// the drop-down list of languages or COM ports, and the change of language.
#pragma once

#include <QFont>
#include <QString>
#include <string>

class QComboBox;

// The language shown: the list entry (or at start the detected language's name).
std::string currentLanguageName();
// The character set of every font of the screens (0 Western, 177 Hebrew, 178 Arabic, ...).
int fontCharset();
// The face of every font of the screens; empty lets the system pick one.
QString fontFace();
// Hebrew and Arabic tables are laid out right to left.
bool rightToLeftLayout();

// The screens' font: `pixelHeight` high, `weight` 400 or 700, in the language's face.
QFont screenFont(int pixelHeight, int weight);

// Chooses and loads the language the program starts in and its font.
void detectStartLanguage();
// Sets the font face for the loaded language's character set.
void chooseFont();
// Fills the list for the current step: the present COM ports on the port
// choice, else the languages, and selects the current entry.
void fillChoiceList(QComboBox* list);
// Switches to the list's selected language. False when nothing is selected.
bool switchLanguage(QComboBox* list);

// Puts the language state back to its start (tests run many views in one process).
void resetLanguageState();
