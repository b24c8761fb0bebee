/*
 * Fills the main view's drop-down and switches the program's language. fillChoiceList reads the
 * shared UpdateStep to list either the present ports or the language entries, sorts them, and
 * preselects one. startLanguageAndFont hands over the installed script fonts before detecting the
 * start language, and switchLanguage refreshes the font face only when the language really
 * changed.
 */
#include "screens/choice_list.h"

#include <algorithm>

#include "host/front_end_steps.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "texts/language_list.h"
#include "texts/language_state.h"
#include "texts/start_language.h"
#include "texts/utf8_text.h"

namespace screens {

namespace {

// The face the toolkit really draws with replaces the chosen one, and is traced.
void settleFontFace(FontQueries& fonts) {
  // With tracing off, the chosen face is kept.
  if (!traceEnabled()) return;
  const std::string face = fonts.selectedFontFace(bodyFont());
  setFontFace(face);
  traceLine(("Selected Font: " + face).c_str());
}

}  // namespace

std::optional<std::string> ChoiceList::selectedEntry() const {
  // Covers -1 and any index past the end, as after a refill with fewer entries.
  if (selected < 0 || selected >= static_cast<int>(entries.size())) return std::nullopt;
  return entries[static_cast<size_t>(selected)];
}

void sortEntries(std::vector<std::string>& entries) {
  // The stable sort keeps entries that compare equal in their incoming order.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::string& a, const std::string& b) { return compareIgnoringCase(a, b) < 0; });
}

void fillChoiceList(ChoiceList& list) {
  list.font = bodyFont();
  // Bumped on every fill, so the control is refilled even when the entries come out the same.
  ++list.fillings;
  // Reset first, so no earlier index survives into the new entries.
  list.selected = -1;
  if (UpdateStep.load(std::memory_order_relaxed) == StepManualStart) {
    list.entries = presentPortNames();
    sortEntries(list.entries);
    for (size_t i = 0; i < list.entries.size(); ++i) {
      // The first entry after sorting that starts with "COM" is selected; with none, nothing is.
      if (list.entries[i].starts_with("COM")) {
        list.selected = static_cast<int>(i);
        break;
      }
    }
    return;
  }
  list.entries = languageListEntries();
  sortEntries(list.entries);
  // With no preselected entry the selection stays -1.
  if (const std::optional<size_t> current = preselectedLanguageEntry(list.entries)) {
    list.selected = static_cast<int>(*current);
  }
}

void startLanguageAndFont(FontQueries& fonts) {
  setInstalledScriptFonts(fonts.installedScriptFonts());
  detectStartLanguage();
  settleFontFace(fonts);
}

bool switchLanguage(const std::optional<std::string>& entry, FontQueries& fonts) {
  const std::string before = currentLanguageName();
  if (!::switchLanguage(entry)) return false;
  // The face is settled again only when the language name changed.
  if (currentLanguageName() != before) settleFontFace(fonts);
  return true;
}

}  // namespace screens
