/*
 * Makes and keeps the GDI fonts the screens ask for, and measures text with them on a private
 * memory DC so that layout and painting use the same fonts. font() caches by face, height, weight
 * and character set, creates by cell height and, when that leaves too small an em, recreates by em
 * height. Two free functions query the system: which installed family draws each script group, and
 * which face GDI really selects for a font.
 */
#include "winui/gdi_fonts.h"

#include <vector>

namespace winui {

// The measuring DC may be null; the measuring methods then give fallback values instead of asking
// GDI.
GdiFonts::GdiFonts() : measuring_(::CreateCompatibleDC(nullptr)) {}

GdiFonts::~GdiFonts() {
  for (auto& [key, handle] : fonts_) ::DeleteObject(handle);
  if (measuring_ != nullptr) ::DeleteDC(measuring_);
}

HFONT GdiFonts::font(const screens::Font& wanted) const {
  const auto key = std::make_tuple(wanted.face, wanted.height, wanted.weight, wanted.charset);
  auto found = fonts_.find(key);
  if (found != fonts_.end()) return found->second;
  const std::wstring face = Wide(wanted.face);
  auto create = [&wanted, &face](int height) {
    return ::CreateFontW(height, 0, 0, 0, wanted.weight, FALSE, FALSE, FALSE, static_cast<BYTE>(wanted.charset),
                         OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, VARIABLE_PITCH | FF_SWISS,
                         face.c_str());
  };
  // A positive height asks for the character cell's height, which is what the
  // screens' heights are.
  HFONT made = create(wanted.height);
  if (made != nullptr && measuring_ != nullptr) {
    // The cell counts as at most 1.2 ems, about what the Latin, Arabic and
    // Chinese faces have: faces with room for stacked marks (Thai: a cell of
    // nearly two ems) would shrink to an unreadable em. A negative height asks
    // for the em.
    HGDIOBJ before = ::SelectObject(measuring_, made);
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(measuring_, &metrics);
    ::SelectObject(measuring_, before);
    const int em = metrics.tmHeight - metrics.tmInternalLeading;
    // The smallest em is the height divided by 1.2, rounded up: a height of 20 gives (100 + 3) / 6
    // = 17, so a face whose 20-pixel cell leaves an em of 11 is made again with an em of 17 and a
    // taller cell.
    const int smallestEm = (wanted.height * 5 + 3) / 6;
    if (em > 0 && em < smallestEm) {
      if (HFONT larger = create(-smallestEm)) {
        ::DeleteObject(made);
        made = larger;
      }
    }
  }
  // A failed creation falls back to the stock GUI font, which is cached under the same key so the
  // creation is not tried again.
  if (made == nullptr) made = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
  fonts_.emplace(key, made);
  return made;
}

int GdiFonts::textWidth(const screens::Font& wanted, std::string_view utf8) const {
  const std::wstring text = Wide(std::string(utf8));
  // Empty text, or no measuring DC, measures 0 wide.
  if (text.empty() || measuring_ == nullptr) return 0;
  HGDIOBJ before = ::SelectObject(measuring_, font(wanted));
  SIZE size{};
  ::GetTextExtentPoint32W(measuring_, text.c_str(), static_cast<int>(text.size()), &size);
  ::SelectObject(measuring_, before);
  return size.cx;
}

int GdiFonts::lineHeight(const screens::Font& wanted) const {
  if (measuring_ == nullptr) return wanted.height;
  HGDIOBJ before = ::SelectObject(measuring_, font(wanted));
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(measuring_, &metrics);
  ::SelectObject(measuring_, before);
  // tmHeight is the full cell, internal leading included.
  return metrics.tmHeight;
}

namespace {

struct FamilySearch {
  std::wstring named;  // the group's own face
  bool namedFound = false;
  std::wstring first;
};

// Returns 1 to go on through every family; remembers the first face that is not vertical and
// whether the group's named face is among them, compared without case.
int CALLBACK onFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data) {
  auto* search = reinterpret_cast<FamilySearch*>(data);
  const std::wstring face = font->lfFaceName;
  // Vertical faces ("@SimSun") draw sideways.
  if (face.empty() || face[0] == L'@') return 1;
  if (search->first.empty()) search->first = face;
  if (_wcsicmp(face.c_str(), search->named.c_str()) == 0) search->namedFound = true;
  return 1;
}

}  // namespace

// An empty face name with a character set enumerates the families of that set; a group counts as
// covered when at least one non-vertical family turns up.
InstalledScriptFonts installedScriptFonts() {
  InstalledScriptFonts fonts;
  HDC dc = ::GetDC(nullptr);
  for (const ScriptGroupRecord& record : scriptGroups()) {
    FamilySearch search;
    search.named = Wide(record.faceName);
    LOGFONTW query{};
    query.lfCharSet = static_cast<BYTE>(record.charset);
    ::EnumFontFamiliesExW(dc, &query, onFamily, reinterpret_cast<LPARAM>(&search), 0);
    InstalledScriptFont& found = fonts[static_cast<size_t>(record.group)];
    found.covered = !search.first.empty();
    if (found.covered) found.face = Utf8(search.namedFound ? search.named : search.first);
  }
  ::ReleaseDC(nullptr, dc);
  return fonts;
}

std::string selectedFontFace(const screens::Font& font) {
  // A throwaway GdiFonts makes the font exactly as the painting does, so the face read back is the
  // one drawn with.
  GdiFonts fonts;
  HDC dc = ::CreateCompatibleDC(nullptr);
  HGDIOBJ before = ::SelectObject(dc, fonts.font(font));
  std::vector<wchar_t> face(LF_FACESIZE + 1, L'\0');
  const int length = ::GetTextFaceW(dc, static_cast<int>(face.size()), face.data());
  ::SelectObject(dc, before);
  ::DeleteDC(dc);
  // GetTextFaceW returns 0 on failure, which gives an empty face.
  return length > 0 ? Utf8(std::wstring(face.data())) : std::string();
}

}  // namespace winui
