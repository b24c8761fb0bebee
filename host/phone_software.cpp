#include "host/phone_software.h"

#include <cstring>
#include <mutex>

namespace {

// Written on the worker thread, read by the front end and a signal's ending.
std::mutex recordMutex;
std::optional<PhoneSoftware> recorded;

// A fixed-width field as text; trailing blanks and unprintable bytes (an
// erased product type is 16 bytes 0xFF) would not survive JSON as they are.
template <size_t N>
std::string field(const char (&chars)[N]) {
  std::string text;
  for (size_t i = 0; i < N && chars[i] != '\0'; ++i) {
    const unsigned char c = static_cast<unsigned char>(chars[i]);
    text += c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace

SoftwareFacts describeProductInfo(const dlx::ProductInfo& info) {
  return {field(info.productType), field(info.version), field(info.compileDate)};
}

void recordPhoneSoftware(const dlx::ProductInfo& phone, const dlx::ProductInfo& file) {
  std::lock_guard lock(recordMutex);
  recorded = PhoneSoftware{describeProductInfo(phone), describeProductInfo(file)};
}

std::optional<PhoneSoftware> recordedPhoneSoftware() {
  std::lock_guard lock(recordMutex);
  return recorded;
}
