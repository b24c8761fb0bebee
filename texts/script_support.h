// The script support table: per script group, whether it is the system's
// own (its code page is the system's) and whether the screens can draw it (a
// font covering its script is installed and its code page converts), and the
// font face chosen from it.
#pragma once

#include <array>
#include <span>
#include <string>

enum class ScriptGroup {
  Western,
  SimplifiedChinese,
  TraditionalChinese,
  Hebrew,
  Arabic,
  Greek,
  Turkish,
  Thai,
  EasternEuropean,
  Cyrillic,
};
constexpr size_t kScriptGroupCount = 10;

struct ScriptGroupRecord {
  ScriptGroup group;
  int charset;           // font character set (0, 134, 136, 177, ...)
  int codePage;          // 1252, 936, 950, 1255, ...
  const char* faceName;  // the face the screens ask for ("Arial", "SimSun", ...)
};

// The ten groups, in the order of ScriptGroup.
std::span<const ScriptGroupRecord> scriptGroups();
const ScriptGroupRecord& scriptGroupRecord(ScriptGroup group);
// The group whose character set this is; Western for a character set of no group.
ScriptGroup scriptGroupOfCharset(int charset);

// What the window found among the installed font families for one group.
struct InstalledScriptFont {
  bool covered = false;  // an installed family draws the group's script
  std::string face;      // the family to draw with; empty: ask for the group's face name
};
using InstalledScriptFonts = std::array<InstalledScriptFont, kScriptGroupCount>;

// The window reports the installed fonts before the start language is
// detected. Until it does (the terminal never does) every group counts as
// having its font, under the group's face name.
void setInstalledScriptFonts(const InstalledScriptFonts& fonts);
void forgetInstalledScriptFonts();

struct ScriptSupport {
  bool systemCodePage = false;  // the system's code page belongs to the group
  bool fontAvailable = false;   // a font is installed and the group's code page converts
};
ScriptSupport scriptSupport(ScriptGroup group);

// Fills the table afresh for a system of `systemCodePage` (one of no group
// counts as Western) and the installed fonts.
void detectScriptSupport(int systemCodePage);

// Sets fontFace from fontCharset and the table: the group's face when its
// font is available, else the empty face (the system picks one).
void chooseFont();
