// Consistency checks of the update sequence (module swupwork).
#include "doralex/engine/consistency.h"

#include "doralex/doralex.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "doralex/frame/errors.h"
#include "doralex/frame/log.h"

namespace dlx {
namespace {

// Bytes in one megabit (1024 * 1024 / 8), so a 16 Mbit flash holds 2097152 bytes.
constexpr uint64_t kBytesPerMbit = 131072;
// VersionNumber starts reading digits after this many characters and never checks the prefix
// itself.
constexpr size_t kVersionPrefixLength = 5;  // "SVN: "

// A fixed-width field as text: up to its first zero, never past its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // When the field holds no zero, strnlen stops at N, so a completely filled field yields all N
  // characters.
  return std::string(field, strnlen(field, N));
}

// The value of up to two leading decimal digits, as a two-character atoi would read them.
int TwoDigits(const char* text) {
  int value = 0;
  // Stops at the first non-digit: "7/" gives 7, "12" gives 12, and text that does not start with a
  // digit gives 0.
  for (int i = 0; i < 2 && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  return value;
}

}  // namespace

// Reads decimal digits after the prefix until the first non-digit or the end of the field, so
// "SVN: 305x" gives 305.
uint16_t VersionNumber(const ProductInfo& block) {
  uint32_t value = 0;
  for (size_t i = kVersionPrefixLength; i < sizeof block.version; ++i) {
    const char c = block.version[i];
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  // Values above 65535 keep only their low 16 bits.
  return static_cast<uint16_t>(value);
}

// Reads compileDate as two-digit day, month and year at offsets 0, 3 and 6, so each pair is
// followed by one separator character.
BlockDate ReadBlockDate(const ProductInfo& block) {
  const char* date = block.compileDate;
  const int yearOfCentury = TwoDigits(date + 6);
  // Years 90 to 99 fall in the 1900s and 00 to 89 in the 2000s, so "95" gives 1995 and "07" gives
  // 2007.
  return BlockDate{yearOfCentury >= 90 ? 1900 + yearOfCentury : 2000 + yearOfCentury,
                   TwoDigits(date + 3), TwoDigits(date)};
}

// Compares year, then month, then day; equal dates are not earlier.
bool IsEarlier(const BlockDate& a, const BlockDate& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  return a.day < b.day;
}

// Copies at most 64 bytes into a zeroed buffer, so fields beyond a short answer stay zero. Byte 32
// becomes the version in hex, so 0x1F gives "SVN: 1F".
ProductInfo PhoneProductInfo(const uint8_t* data, uint8_t length) {
  uint8_t answer[64] = {};
  std::memcpy(answer, data, length < sizeof answer ? length : sizeof answer);
  ProductInfo info{};
  std::memcpy(info.compileDate, answer, 8);
  std::memcpy(info.compileTime, answer + 8, 8);
  std::memcpy(info.productType, answer + 16, 16);
  std::snprintf(info.version, sizeof info.version, "SVN: %X", answer[32]);
  return info;
}

int CheckFlashSize(int port, uint16_t channel, uint16_t flashMbit, uint32_t swSize) {
  // Wide enough for the largest size a phone can report (65535 Mbit).
  const uint64_t flashBytes = flashMbit * kBytesPerMbit;
  // Equal sizes pass. Otherwise the failure is recorded at step 55 and 0 is returned.
  if (flashBytes >= swSize) return 1;
  // The entry holds 32-bit signed values: sizes beyond them show as the
  // largest one rather than wrapping into a small or negative size.
  auto shown = [](uint64_t bytes) {
    // For example, 20000 Mbit is 2621440000 bytes and shows as 2147483647.
    return static_cast<int32_t>(std::min<uint64_t>(bytes, INT32_MAX));
  };
  Failure(port, channel)
      .step(55, Module::swupwork)
      // (long long: a long has 32 bits on Windows, and the sizes may not fit.)
      .text("Error : you are trying to update a SW for %lld Bytes into a Mobile with only space for "
            "%lld Bytes !",
            static_cast<long long>(swSize), static_cast<long long>(flashBytes))
      .error(ErrorCode::FlashTooSmall, {shown(swSize), shown(flashBytes)});
  return 0;
}

int CheckSoftwareRules(int port, uint16_t channel, const ProductInfo& phone,
                       const ProductInfo& file, const ConsistencyHooks& hooks) {
  // An inform hook that returns false ends the check with 0 without recording any failure.
  if (hooks.inform && !hooks.inform(phone, file)) return 0;

  // Without an askHost hook, every problem counts as refused by the host.
  auto ask = [&](int problemType) { return hooks.askHost ? hooks.askHost(phone, file, problemType) : 0; };
  auto blockTimeOut = [&](uint16_t value) {
    // The command carries one byte: 2000 goes out as its low byte, 208.
    if (hooks.sendBlockTimeOut) hooks.sendBlockTimeOut(static_cast<uint8_t>(value & 0xFF));
  };

  const std::string phoneProduct = FieldText(phone.productType);
  const std::string fileProduct = FieldText(file.productType);
  // Product types are compared as text up to their first zero.
  if (phoneProduct != fileProduct) {
    blockTimeOut(2000);
    // A nonzero host answer lets the mismatch through to the date and version checks.
    if (!ask(kProblemProduct)) {
      Failure(port, channel)
          .text("Error : Update of %s SW not possible into a %s !", fileProduct.c_str(),
                phoneProduct.c_str())
          .error(ErrorCode::ProductMismatch, {fileProduct, phoneProduct});
      return 0;
    }
  }

  const uint16_t phoneVersion = VersionNumber(phone);
  const uint16_t fileVersion = VersionNumber(file);
  const std::string phoneVersionText = FieldText(phone.version);
  const std::string fileVersionText = FieldText(file.version);

  // The date check comes first. The problem type tells the host whether the version is also lower.
  if (IsEarlier(ReadBlockDate(file), ReadBlockDate(phone))) {
    blockTimeOut(200);
    if (!ask(fileVersion < phoneVersion ? kProblemDateAndVersion : kProblemDate)) {
      const std::string phoneDate = FieldText(phone.compileDate);
      const std::string fileDate = FieldText(file.compileDate);
      Failure(port, channel)
          .text("Error : SW-Date and Version are incompatible, Mobile: %s Date: %s <=> File: %s "
                "Date: %s  !",
                phoneVersionText.c_str(), phoneDate.c_str(), fileVersionText.c_str(),
                fileDate.c_str())
          .error(ErrorCode::DateAndVersionIncompatible,
                 {phoneVersionText, phoneDate, fileVersionText, fileDate});
      return 0;
    }
    return 1;  // the host accepted the older software: the version rule does not apply
  }

  // Only reached when the file's date is not earlier than the phone's.
  if (fileVersion < phoneVersion) {
    blockTimeOut(200);
    if (!ask(kProblemVersion)) {
      Failure(port, channel)
          .text("Error : SW-Version is incompatible, Mobile: %s <=> File: %s !",
                phoneVersionText.c_str(), fileVersionText.c_str())
          .error(ErrorCode::VersionIncompatible, {phoneVersionText, fileVersionText});
      return 0;
    }
  }
  return 1;
}

int CheckSoftwareConsistency(uint16_t channel, int port, const ProductInfo* phone, const ProductInfo* file,
                             ConsistencyProblemFn ask) {
  // A null block returns 0 without recording a failure.
  if (phone == nullptr || file == nullptr) return 0;
  // These hooks carry only askHost, so no block timeout is sent and no inform step runs.
  ConsistencyHooks hooks;
  hooks.askHost = [channel, ask](const ProductInfo& phoneInfo, const ProductInfo& fileInfo, int type) {
    return ask ? ask(channel, &phoneInfo, &fileInfo, type) : 0;
  };
  return CheckSoftwareRules(port, channel, *phone, *file, hooks);
}

int CheckDifferenceUpdate(int port, uint16_t channel, const ProductInfo& phone,
                          const DateTimePair& madeFrom) {
  const std::string phoneDate = FieldText(phone.compileDate);
  const std::string fromDate = FieldText(madeFrom.date);
  LogMessage(channel, 1, kLogUpdate, "SW in Mobile, Time : %s XBI-Info-Old-Date : %s \n",
             phoneDate.c_str(), fromDate.c_str());

  static constexpr uint8_t kNoDate[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // A phone date made entirely of 0xFF bytes is reported as having no date/time information.
  if (std::memcmp(phone.compileDate, kNoDate, 8) == 0) {
    Failure(port, channel)
        .step(500, Module::swupwork)
        .text("No Date/Time-Info available, impossible to DIFF-Swup")
        .error(ErrorCode::DiffNoDateTime);
    return 0;
  }
  // Date and time must each match byte for byte over 8 bytes. Either mismatch is recorded at step
  // 501.
  if (std::memcmp(phone.compileDate, madeFrom.date, 8) != 0) {
    Failure(port, channel)
        .step(501, Module::swupwork)
        .text("Wrong Date/Time for DIFF-SWUP ! XDI must fit exactly to SW in Mobile")
        .error(ErrorCode::DiffDateTimeWrong);
    return 0;
  }
  if (std::memcmp(phone.compileTime, madeFrom.time, 8) != 0) {
    Failure(port, channel)
        .step(501, Module::swupwork)
        .text("Wrong Date/Time for DIFF-SWUP ! XDI must fit exactly to SW in Moibile")
        .error(ErrorCode::DiffDateTimeWrong);
    return 0;
  }
  return 1;
}

int CheckSplitId(int port, uint16_t channel, const uint8_t* splitAnswer, uint32_t containerSplitId) {
  // Bytes 4 to 7 are read big-endian, so 12 34 56 78 gives 0x12345678. The caller must pass at
  // least 8 bytes.
  const uint32_t phoneSplitId = static_cast<uint32_t>(splitAnswer[4]) << 24 |
                                static_cast<uint32_t>(splitAnswer[5]) << 16 |
                                static_cast<uint32_t>(splitAnswer[6]) << 8 | splitAnswer[7];
  if (phoneSplitId == containerSplitId) return 1;
  LogMessage(channel, 1, kLogUpdate, "SW in Mobile, Split-ID %08X  ID in Header %08X\n", phoneSplitId,
             containerSplitId);
  Failure(port, channel).step(63, Module::swupwork).error(ErrorCode::SplitIdWrong);
  return 0;
}

}  // namespace dlx
