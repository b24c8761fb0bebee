// The pictures compiled into the program, by their resource numbers.
#pragma once

#include <QCursor>

#include <cstddef>

#include "screens/pictures.h"

using screens::kBackgroundBitmap;
using screens::kHandCursor;
using screens::kLogoBitmap;
using screens::kModelR10Bitmap;
using screens::kModelR11Bitmap;
using screens::kModelR12Bitmap;
using screens::kR05BackgroundBitmap;

// The packed bitmap (information header onwards) of a bitmap resource, where
// it lies in the program, and its length in bytes.
struct PackedBitmap {
  const void* header = nullptr;  // nullptr for an unknown number
  std::size_t size = 0;
};
PackedBitmap bitmapResource(int id);

// The hand cursor shown over an active drawn button.
QCursor handCursor();
