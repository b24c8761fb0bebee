// What the phone's answer to the identity request says. Pure text work, kept
// apart from the port handling of the probe.
#pragma once

#include <string_view>

enum class IdentityVerdict {
  NotTheMaker,       // no maker name in the answer
  UnsupportedModel,  // the maker, but none of the supported models
  Supported,
};

// The phone refused the identity request in its current state.
bool answerRefused(const char* answer);
IdentityVerdict evaluateIdentityAnswer(const char* answer);
// The serial number: the (at most 15) characters after the empty line that
// ends the first part of the answer; empty view with found = false when the
// answer has no empty line.
struct ImeiText {
  bool found = false;
  std::string_view digits;
};
ImeiText imeiInAnswer(const char* answer);
