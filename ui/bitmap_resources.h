// The pictures compiled into the program, by their resource numbers.
#pragma once

#include <QCursor>

#include <cstddef>

constexpr int kModelR10Bitmap = 173;
constexpr int kModelR11Bitmap = 175;
constexpr int kModelR12Bitmap = 176;
constexpr int kLogoBitmap = 180;
constexpr int kBackgroundBitmap = 181;
constexpr int kR05BackgroundBitmap = 182;  // R05's only picture
constexpr int kHandCursor = 171;

// The packed bitmap (information header onwards) of a bitmap resource, where
// it lies in the program, and its length in bytes.
struct PackedBitmap {
  const void* header = nullptr;  // nullptr for an unknown number
  std::size_t size = 0;
};
PackedBitmap bitmapResource(int id);

// The hand cursor shown over an active drawn button.
QCursor handCursor();
