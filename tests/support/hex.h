// Bytes as upper-case hex digits: how the tests write byte strings into
// phonesim's scenarios and read them in its reports (which put a space
// between bytes).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

inline std::string hexOf(std::span<const uint8_t> bytes, std::string_view between = "") {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i != 0) out += between;
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}
