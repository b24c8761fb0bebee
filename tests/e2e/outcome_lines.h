// What the owner reads at the end of a run: English text lines, and the error
// line that belongs to the latest library error the trace names.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

// How a run of the program ended.
struct Outcome {
  int status = -1;
  std::string output;  // standard output, with standard error unless kept apart
  std::string errors;  // standard error, when kept apart
  std::string trace;
};

// Parts of a text in the order given, each after the one before.
inline void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
  size_t at = 0;
  for (const std::string& part : parts) {
    const size_t found = text.find(part, at);
    ASSERT_NE(found, std::string::npos) << "missing, or out of order: \"" << part << "\"\n" << text;
    at = found + part.size();
  }
}

std::string English(int line);
// Empty when the trace names no library error or the code has no text.
std::string ErrorLineOfTracedError(const std::string& trace);
// The code of the latest library error the trace names; 0 when it names none.
unsigned LatestTracedErrorCode(const std::string& trace);

}  // namespace e2e
