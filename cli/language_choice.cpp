#include "cli/language_choice.h"

#include "texts/text_lines.h"

namespace {
constexpr int kEnglishTable = 139;
constexpr int kWesternCodePage = 1252;
}  // namespace

bool chooseLanguage(const std::optional<std::string>& name, std::string* error) {
  if (name && *name != "English") {
    *error = "unknown language \"" + *name + "\"";
    return false;
  }
  setCodePage(kWesternCodePage);
  if (!loadLanguageTable(kEnglishTable)) {
    *error = "the English texts cannot be loaded";
    return false;
  }
  return true;
}

bool rightToLeft() { return false; }
