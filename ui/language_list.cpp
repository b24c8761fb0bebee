/*
 * Connects the language state to Qt's font system. Each script group is mapped to a Qt writing
 * system so that installed families can be looked up per script. Screens fonts are turned into
 * QFonts, and the family Qt actually resolves is reported back. The shared language settings can
 * also be put back to their starting values.
 */
#include "ui/language_list.h"

#include <QFontDatabase>
#include <QFontInfo>

#include "texts/language_state.h"
#include "texts/text_lines.h"
#include "ui/screen_painting.h"

namespace {

// Groups without a case of their own fall back to Latin, so their coverage is judged by the Latin
// families.
QFontDatabase::WritingSystem writingSystemOf(ScriptGroup group) {
  switch (group) {
    case ScriptGroup::SimplifiedChinese: return QFontDatabase::SimplifiedChinese;
    case ScriptGroup::TraditionalChinese: return QFontDatabase::TraditionalChinese;
    case ScriptGroup::Hebrew: return QFontDatabase::Hebrew;
    case ScriptGroup::Arabic: return QFontDatabase::Arabic;
    case ScriptGroup::Greek: return QFontDatabase::Greek;
    case ScriptGroup::Thai: return QFontDatabase::Thai;
    case ScriptGroup::Cyrillic: return QFontDatabase::Cyrillic;
    default: return QFontDatabase::Latin;
  }
}

}  // namespace

QFont screenFont(int pixelHeight, int weight) { return screen::qtFont(screens::screenFont(pixelHeight, weight)); }

// The group's named face counts where fontconfig offers it (directly or as
// the metric-compatible family it stands in with); else the first family
// that covers the script.
InstalledScriptFonts installedScriptFonts() {
  InstalledScriptFonts fonts;
  for (const ScriptGroupRecord& record : scriptGroups()) {
    const QStringList families = QFontDatabase::families(writingSystemOf(record.group));
    // The group's enum value is the index into the result.
    InstalledScriptFont& found = fonts[static_cast<size_t>(record.group)];
    found.covered = !families.isEmpty();
    if (!found.covered) continue;
    // QFontInfo gives the family Qt really resolved the name to, which may differ from the name
    // asked for; it is used only if it is among the script's families.
    const QString offered = QFontInfo(QFont(QString::fromLatin1(record.faceName))).family();
    found.face = (families.contains(offered) ? offered : families.first()).toStdString();
  }
  return fonts;
}

std::string selectedFontFace(const screens::Font& font) {
  return QFontInfo(screen::qtFont(font)).family().toStdString();
}

void resetLanguageState() {
  // Cached script fonts are forgotten first, so the next query looks them up anew.
  forgetInstalledScriptFonts();
  setCodePage(1252);
  setFontCharset(0);
  setFontFace({});
  setCurrentLanguageName("English");
}
