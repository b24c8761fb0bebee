// The text lines each screen of the main view shows below its title: where
// they are drawn and what they say (UTF-8). Painted and read out to a screen
// reader from the same list.
#pragma once

#include <string>
#include <vector>

namespace screens {

struct ScreenLine {
  int x;  // reference point of the centred line
  int y;
  std::string text;
};

// The lines of `step`, top to bottom. When the error lines stand in for the
// step's own lines, `error` (when given) is set.
std::vector<ScreenLine> screenLines(int step, bool* error = nullptr);

}  // namespace screens
