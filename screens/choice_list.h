// The main view's one drop-down list: the languages on the language screen,
// the COM ports found on the port choice. Its place, entries, selection, font
// and reader's name, as the painter's combo box is to show them; the language
// change and the start language with the fonts the painter's toolkit reports.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "screens/drawing.h"
#include "texts/script_support.h"

namespace screens {

// Places of the list: below the language prompt, and lower down for the ports.
constexpr Point kListForLanguages{35, 350};
constexpr Point kListForPorts{35, 390};
constexpr int kListWidth = 150;
constexpr int kListHeightOpen = 80;  // with its list dropped down

struct ChoiceList {
  bool shown = false;
  Point at = kListForLanguages;
  std::vector<std::string> entries;  // in the order shown
  int selected = -1;                 // -1: no entry selected
  Font font;                         // the font it got when it was last filled
  std::string readerName;            // what a reader calls it: the screen's prompt
  unsigned fillings = 0;             // counts the fillings: the control is refilled when it changes

  std::optional<std::string> selectedEntry() const;
};

// The list sorts its entries itself: alphabetically, without regard to case,
// entries that compare equal keeping their order.
void sortEntries(std::vector<std::string>& entries);

// Fills the list for the current step: the present COM ports on the port
// choice (the first "COM" entry selected), else the languages the system can
// show (the current language's entry selected). Sets its font.
void fillChoiceList(ChoiceList& list);

// What the painter's toolkit knows of the installed fonts.
class FontQueries {
 public:
  virtual ~FontQueries() = default;
  // Per script group: whether an installed family draws its script, and which.
  virtual InstalledScriptFonts installedScriptFonts() = 0;
  // The face the toolkit really draws `font` with.
  virtual std::string selectedFontFace(const Font& font) = 0;
};

// Reports the installed fonts, then chooses and loads the language the
// program starts in and its font.
void startLanguageAndFont(FontQueries& fonts);

// Switches to the selected entry's language. False when no entry is selected.
// While tracing, the face the toolkit selects replaces the chosen one and is traced.
bool switchLanguage(const std::optional<std::string>& entry, FontQueries& fonts);

}  // namespace screens
