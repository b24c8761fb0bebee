// Conversion between the tables' UTF-16 and the 8-bit code pages the screens
// draw with ("CP1252", "CP936", ...), through the platform's converter.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

// The character a code page puts in place of one it cannot carry. All code
// pages the language tables use ('?' in the single-byte ones and in 936 and
// 950 alike) have this one.
constexpr char kCodePageDefaultCharacter = '?';

// Why a conversion produced nothing.
enum class ConversionError {
  None,
  InsufficientBuffer,  // the text does not fit the output
  InvalidFlags,        // kept for the trace texts; no flags are ever passed
  InvalidParameter,    // no input, or a code page the system cannot convert to
};

struct ConversionResult {
  size_t length = 0;                // bytes written to the output
  size_t firstCharacterLength = 0;  // bytes the first character became
  ConversionError error = ConversionError::None;
};


// Converts the UTF-16LE units in `utf16le` (an odd last byte is no unit) into
// `output` as text of `codePage`. Each character the code page lacks, and each
// unpaired surrogate, becomes kCodePageDefaultCharacter. Never writes beyond
// `output`; a text that does not fit yields nothing (InsufficientBuffer).
ConversionResult utf16ToCodePage(std::span<const uint8_t> utf16le, int codePage, std::span<char> output);

// True when the system can convert text into `codePage`.
bool codePageInstalled(int codePage);
