/*
 * Text checks on the phone's identity answer. A refusal is "ERROR" anywhere in it. Support needs
 * the maker's name in one of three spellings plus one of the model names. The serial number
 * follows the first empty line.
 */
#include "host/probe_answer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::size_t kImeiLength = 15;

bool containsAny(const char* text, std::initializer_list<const char*> words) {
  return std::any_of(words.begin(), words.end(),
                     [text](const char* word) { return std::strstr(text, word) != nullptr; });
}

}  // namespace

bool answerRefused(const char* answer) { return std::strstr(answer, "ERROR") != nullptr; }

IdentityVerdict evaluateIdentityAnswer(const char* answer) {
  if (!containsAny(answer, {"Quorvex", "QUORVEX", "quorvex"})) return IdentityVerdict::NotTheMaker;
  if (!containsAny(answer, {"R10", "R11", "R12", "R12X"})) return IdentityVerdict::UnsupportedModel;
  return IdentityVerdict::Supported;
}

ImeiText imeiInAnswer(const char* answer) {
  // Example: in "X\r\n\r\n12345" the view starts after the four characters of the empty line.
  // strnlen stops at 15 characters or at the terminator, so a shorter tail gives a shorter view.
  const char* emptyLine = std::strstr(answer, "\r\n\r\n");
  if (emptyLine == nullptr) return {};
  const char* imei = emptyLine + 4;
  return {true, std::string_view(imei, strnlen(imei, kImeiLength))};
}
