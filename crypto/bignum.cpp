// Big numbers in our word layout. The modular exponentiation itself comes from
// the primitives library (crypto/primitives.h).
#include <algorithm>

#include "crypto/bignum.h"
#include "crypto/codes.h"
#include "crypto/last_error.h"
#include "crypto/primitives.h"

namespace {

uint32_t significantWords(const BigNumber& n) {
  uint32_t count = n.wordCount > nimbo::kMaxNumberWords ? nimbo::kMaxNumberWords : n.wordCount;
  while (count > 0 && n.words[count - 1] == 0) --count;
  return count;
}

// Big-endian bytes of the significant words, at least one byte.
size_t toBytes(const BigNumber& n, uint8_t (&bytes)[nimbo::kMaxNumberBytes]) {
  const size_t length = 4 * std::max<size_t>(significantWords(n), 1);
  nimbo_BigToBytes(n, bytes, length);
  return length;
}

}  // namespace

int nimbo_BigFromBytes(BigNumber* number, const uint8_t* bytes, size_t length) {
  if (number == nullptr || (length > 0 && bytes == nullptr)) return -1;
  while (length > 0 && bytes[0] == 0) {
    ++bytes;
    --length;
  }
  if (length > nimbo::kMaxNumberBytes) {
    nimbo_SetLastError(nimbo::kCodeNumberTooLong);
    return -1;
  }
  *number = BigNumber{};
  for (size_t i = 0; i < length; ++i) {
    const size_t fromEnd = length - 1 - i;
    number->words[fromEnd / 4] |= uint32_t{bytes[i]} << (8 * (fromEnd % 4));
  }
  number->wordCount = static_cast<uint32_t>((length + 3) / 4);
  return 0;
}

int nimbo_BigToBytes(const BigNumber& number, uint8_t* bytes, size_t length) {
  if (bytes == nullptr && length > 0) return -1;
  const uint32_t words = significantWords(number);
  uint32_t bits = 0;
  if (words > 0) bits = 32 * (words - 1) + (32 - static_cast<uint32_t>(__builtin_clz(number.words[words - 1])));
  if ((bits + 7) / 8 > length) {
    nimbo_SetLastError(nimbo::kCodeNumberDoesNotFit);
    return -1;
  }
  for (size_t i = 0; i < length; ++i) {
    const size_t fromEnd = length - 1 - i;
    const size_t word = fromEnd / 4;
    bytes[i] = word < words ? static_cast<uint8_t>(number.words[word] >> (8 * (fromEnd % 4))) : 0;
  }
  return 0;
}

int nimbo_BigBitLength(const BigNumber& number, uint32_t* bits) {
  const uint32_t words = significantWords(number);
  if (words == 0) {
    nimbo_SetLastError(nimbo::kCodeBitLengthOfZero);
    return -1;
  }
  if (bits != nullptr)
    *bits = 32 * (words - 1) + (32 - static_cast<uint32_t>(__builtin_clz(number.words[words - 1])));
  return 0;
}

int nimbo_BigCompare(const BigNumber& a, const BigNumber& b) {
  const uint32_t wa = significantWords(a);
  const uint32_t wb = significantWords(b);
  if (wa != wb) return wa < wb ? -1 : 1;
  for (uint32_t w = wa; w-- > 0;)
    if (a.words[w] != b.words[w]) return a.words[w] < b.words[w] ? -1 : 1;
  return 0;
}

int nimbo_BigModExp(BigNumber* result, const BigNumber& base, const BigNumber& exponent,
                    const BigNumber& modulus) {
  if (result == nullptr) return -1;
  if (significantWords(modulus) == 0) {
    nimbo_SetLastError(nimbo::kCodeZeroModulus);
    return -1;
  }
  if (significantWords(exponent) == 0) {  // x^0 = 1, whatever the modulus
    *result = BigNumber{};
    result->words[0] = 1;
    result->wordCount = 1;
    return 0;
  }
  uint8_t b[nimbo::kMaxNumberBytes], e[nimbo::kMaxNumberBytes], n[nimbo::kMaxNumberBytes],
      r[nimbo::kMaxNumberBytes];
  const size_t bLength = toBytes(base, b), eLength = toBytes(exponent, e), nLength = toBytes(modulus, n);
  if (!nimbo::primitives::modExp(b, bLength, e, eLength, n, nLength, r, nLength)) return -1;
  return nimbo_BigFromBytes(result, r, nLength);
}
