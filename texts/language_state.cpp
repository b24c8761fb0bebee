/*
 * Keeps the language name, font face and font character set as process-wide state; the strings
 * share one mutex and are returned as copies, while the character set is a relaxed atomic that
 * needs no lock.
 */
#include "texts/language_state.h"

#include <atomic>
#include <mutex>


namespace {

constexpr int kHebrewCharset = 177;
constexpr int kArabicCharset = 178;

std::mutex namesMutex;
std::string languageName;
std::string face;
std::atomic<int> charset{0};

}  // namespace

std::string currentLanguageName() {
  std::lock_guard lock(namesMutex);
  return languageName;
}

void setCurrentLanguageName(const std::string& name) {
  std::lock_guard lock(namesMutex);
  languageName = name;
}

int fontCharset() { return charset.load(std::memory_order_relaxed); }

void setFontCharset(int value) { charset.store(value, std::memory_order_relaxed); }

std::string fontFace() {
  std::lock_guard lock(namesMutex);
  return face;
}

void setFontFace(const std::string& value) {
  std::lock_guard lock(namesMutex);
  face = value;
}

// Only 177 and 178 give true; the starting value 0 is laid out left to right.
bool rightToLeftLayout() {
  const int value = fontCharset();
  return value == kHebrewCharset || value == kArabicCharset;
}
