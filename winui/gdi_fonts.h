// The screens' fonts as GDI fonts, and the measuring the screens lay their
// texts out with: the same fonts the painting draws with.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "screens/choice_list.h"
#include "screens/drawing.h"
#include "winui/win32.h"

namespace winui {

class GdiFonts : public screens::TextMetrics {
 public:
  GdiFonts();
  ~GdiFonts() override;
  GdiFonts(const GdiFonts&) = delete;
  GdiFonts& operator=(const GdiFonts&) = delete;

  // The font, made on first use and kept until the object goes.
  HFONT font(const screens::Font& font) const;
  int textWidth(const screens::Font& font, std::string_view utf8) const override;
  int lineHeight(const screens::Font& font) const override;

 private:
  HDC measuring_;
  mutable std::map<std::tuple<std::string, int, int, int>, HFONT> fonts_;
};

// Per script group: whether an installed family draws its script, and which
// (the group's named face where installed, else the first family of its
// character set).
InstalledScriptFonts installedScriptFonts();
// The face GDI really draws `font` with.
std::string selectedFontFace(const screens::Font& font);

}  // namespace winui
