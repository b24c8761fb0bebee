/*
 * Keeps a fixed record per script group with its font character set, code page and default face,
 * plus two atomic flag arrays that detectScriptSupport fills from the system code page and the
 * font report. The window's font report sits in an optional under a mutex. chooseFont reads
 * fontCharset, finds the record with that character set and sets the face, so it needs
 * detectScriptSupport to have filled the flags first.
 */
#include "texts/script_support.h"

#include <atomic>
#include <mutex>
#include <optional>

#include "texts/code_page_conversion.h"
#include "texts/language_state.h"

namespace {

using enum ScriptGroup;

// Ordered as ScriptGroup so that indexOf(group) indexes it; the static_assert below checks only
// the count, not the order.
constexpr ScriptGroupRecord kGroups[] = {
    {Western, 0, 1252, "Arial"},
    {SimplifiedChinese, 134, 936, "SimSun"},
    {TraditionalChinese, 136, 950, "MingLiU"},
    {Hebrew, 177, 1255, "Arial"},
    {Arabic, 178, 1256, "Arial"},
    {Greek, 161, 1253, "Arial"},
    {Turkish, 162, 1254, "Arial"},
    {Thai, 222, 874, "Angsana New"},
    {EasternEuropean, 238, 1250, "Arial"},
    {Cyrillic, 204, 1251, "Arial"},
};
static_assert(std::size(kGroups) == kScriptGroupCount);

size_t indexOf(ScriptGroup group) { return static_cast<size_t>(group); }

// Zero-initialised, so scriptSupport reports false for every group until detectScriptSupport runs.
std::array<std::atomic<bool>, kScriptGroupCount> systemCodePageFlags{};
std::array<std::atomic<bool>, kScriptGroupCount> fontAvailableFlags{};

std::mutex fontsMutex;
std::optional<InstalledScriptFonts> installedFonts;  // nullopt: not reported, all present

InstalledScriptFont installedFont(ScriptGroup group) {
  std::lock_guard lock(fontsMutex);
  // With no report, the group counts as covered with an empty face, so chooseFont falls back to
  // the record's faceName.
  if (!installedFonts) return {true, {}};
  return (*installedFonts)[indexOf(group)];
}

}  // namespace

std::span<const ScriptGroupRecord> scriptGroups() { return kGroups; }

const ScriptGroupRecord& scriptGroupRecord(ScriptGroup group) { return kGroups[indexOf(group)]; }

ScriptGroup scriptGroupOfCharset(int charset) {
  for (const ScriptGroupRecord& record : kGroups) {
    if (record.charset == charset) return record.group;
  }
  return Western;
}

void setInstalledScriptFonts(const InstalledScriptFonts& fonts) {
  std::lock_guard lock(fontsMutex);
  installedFonts = fonts;
}

void forgetInstalledScriptFonts() {
  std::lock_guard lock(fontsMutex);
  installedFonts.reset();
}

ScriptSupport scriptSupport(ScriptGroup group) {
  return {systemCodePageFlags[indexOf(group)].load(), fontAvailableFlags[indexOf(group)].load()};
}

void detectScriptSupport(int systemCodePage) {
  // A code page that no record has leaves Western as the system group.
  ScriptGroup systemGroup = Western;
  for (const ScriptGroupRecord& record : kGroups) {
    if (record.codePage == systemCodePage) systemGroup = record.group;
  }
  for (const ScriptGroupRecord& record : kGroups) {
    const size_t i = indexOf(record.group);
    systemCodePageFlags[i] = record.group == systemGroup;
    // Both conditions are needed: a group with a reported covering family but a code page that
    // codePageInstalled rejects still gets false.
    fontAvailableFlags[i] = installedFont(record.group).covered && codePageInstalled(record.codePage);
  }
}

void chooseFont() {
  // Every character set names its own group; a character set of no group
  // (none of the languages has one) gets the system's choice.
  const int charset = fontCharset();
  for (const ScriptGroupRecord& record : kGroups) {
    if (record.charset != charset) continue;
    // The matching group has no font, so the loop is left and the empty face is set below.
    if (!fontAvailableFlags[indexOf(record.group)]) break;
    const std::string found = installedFont(record.group).face;
    setFontFace(found.empty() ? record.faceName : found);
    return;
  }
  setFontFace("");
}
