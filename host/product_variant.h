// The two programs built from these sources differ only in their host: which
// screen comes first, the initialisation's notification codes, the pictures,
// title point and button colour, the length of the language tables and a few
// trace lines. This record holds those differences; the front ends and the
// host threads consult it instead of knowing which program they are.
#pragma once

#include <cstdint>

#include "texts/language_table_set.h"


struct Rgb {
  uint8_t red, green, blue;
};

struct ProductVariant {
  const char* name;             // "R10", "R05"
  const char* version;          // "1.03"
  const char* windowTitle;      // the main frame's caption
  const char* traceVersionLine; // second line of a new trace file, with its line end

  // The initialisation runs at start (language screen after it) or after the
  // agreement was accepted (language screen first).
  bool initialisationAfterAgreement;
  // WM_HOSTNOTIFY wParam the initialisation posts on failure (lParam = reason 1..6) and on success (lParam 0).
  uintptr_t initialisationFailedCode;
  uintptr_t initialisationSucceededCode;

  // Pictures: background only, or background, logo and the model picture.
  int backgroundPicture;  // bitmap resource number
  bool logoAndModelPictures;
  int titleX, titleY;  // reference point of the title (text line 1), centred
  Rgb buttonColour;    // drawn buttons and the progress bar

  LanguageTableSet tableSet;
  int tableLineCount;  // lines of every language table; the agreement runs to the last

  bool traceSoftwareInformation;  // "Information About Software" block at initialisation
  bool traceEachProgressCall;     // a line per erase, transfer, check and boot-strap report
};

// The agreement's first text line in both programs (its heading).
constexpr int kAgreementFirstLine = 66;

extern const ProductVariant kR10Variant;
extern const ProductVariant kR05Variant;

// The variant this program is (R10 until the program says otherwise). Set once
// at the start of main, before any host thread runs.
const ProductVariant& productVariant();
void setProductVariant(const ProductVariant& variant);

// The step the front end shows first, the one an accepted agreement enters,
// and the one a successful initialisation enters.
int firstStep();
int stepAfterAgreement();
int stepAfterInitialisation();
