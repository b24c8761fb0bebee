// Which length of language table a program shows. The host chooses it with
// its product variant and tells the texts (setLanguageTableSet in languages.h).
#pragma once

enum class LanguageTableSet {
  Full,   // 79 lines: the tables as translated
  Short,  // 73 lines: derived from the full tables at build time
};
