// The native language names compiled into the texts are the ones the
// toolkit's locale data reports, so the two cannot drift apart.
#include <gtest/gtest.h>

#include <QLocale>
#include <QString>

#include <set>

#include "texts/locale_table.h"
#include "texts/native_names.h"

namespace {

// The toolkit's name for a POSIX locale: modifiers name a script or a variant.
QString toolkitLocaleName(std::string posix) {
  if (posix == "sr_RS@latin") return "sr_Latn_RS";
  const size_t at = posix.find('@');
  return QString::fromStdString(posix.substr(0, at));
}

// A name-source locale names a language, not a country; where the locale data
// can only answer for the language's main country ("American English",
// "español de España") the list shows the language's own word, which that
// answer contains.
TEST(NativeNames, NameSourceLocalesAsTheLocaleDataReportsThem) {
  const std::set<std::string> languageOnly = {"en", "es"};
  for (const NativeName& native : nativeNames()) {
    const QLocale locale(toolkitLocaleName(native.posixName));
    const QString reported = locale.nativeLanguageName();
    if (languageOnly.count(native.posixName) != 0) {
      EXPECT_TRUE(reported.contains(QString::fromStdString(native.name), Qt::CaseInsensitive)) << native.posixName;
    } else {
      EXPECT_EQ(reported.toStdString(), native.name) << native.posixName;
    }
  }
}

TEST(NativeNames, UserLocalesAsTheLocaleDataReportsThem) {
  for (const LocaleRecord& record : knownLocales()) {
    const QLocale locale(toolkitLocaleName(record.posixName));
    EXPECT_NE(locale.language(), QLocale::C) << record.posixName;
    EXPECT_EQ(locale.nativeLanguageName().toStdString(), record.nativeName) << record.posixName;
  }
}

TEST(NativeNames, EveryLanguageWithANameSourceHasItsNativeName) {
  for (const LanguageRecord& language : allLanguages()) {
    if (language.nameLocale == 0) continue;
    bool found = false;
    for (const NativeName& native : nativeNames()) found = found || native.nameLocale == language.nameLocale;
    EXPECT_TRUE(found) << language.englishName;
  }
}

}  // namespace
