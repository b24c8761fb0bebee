// The pictures and the cursor the screens show, by their resource numbers
// (each painter carries them in its own resources under these numbers).
#pragma once

#include <string>

namespace screens {

constexpr int kModelR10Bitmap = 173;
constexpr int kModelR11Bitmap = 175;
constexpr int kModelR12Bitmap = 176;
constexpr int kLogoBitmap = 180;
constexpr int kBackgroundBitmap = 181;
constexpr int kR05BackgroundBitmap = 182;  // R05's only picture
constexpr int kHandCursor = 171;           // over an active drawn button, hot spot (9, 1)

// The model picture of the carried software's product type: R11's, R12's
// (also R12X), else R10's.
int modelPictureOf(const std::string& productType);

}  // namespace screens
