// The language shown on the screens: the list entry (or start name) of the
// loaded language, the character set and face of every font. Safe to read
// from any thread; written on the thread that loads tables.
#pragma once

#include <string>

// UTF-8: the chosen list entry, or at start the name of the start language.
std::string currentLanguageName();
void setCurrentLanguageName(const std::string& name);

// 0 Western, 134 simplified Chinese, 136 traditional Chinese, 161 Greek,
// 162 Turkish, 177 Hebrew, 178 Arabic, 204 Cyrillic, 222 Thai, 238 Eastern European.
int fontCharset();
void setFontCharset(int charset);

// The face of every font of the screens; empty lets the system pick one. The
// window may replace it by the face the toolkit actually selected.
std::string fontFace();
void setFontFace(const std::string& face);

// Hebrew and Arabic (character sets 177 and 178) are laid out right to left.
bool rightToLeftLayout();
