/*
 * Builds three screen lines from a numbered text line and a count or port number read from shared
 * state. Each number is padded with a space on both sides and placed first for right-to-left
 * languages.
 */
#include "host/composed_lines.h"

#include "host/shared_state.h"
#include "texts/text_lines.h"

namespace {

std::string padded(const std::string& text) { return " " + text + " "; }

}  // namespace

std::string portCountLine(bool rightToLeft) {
  const std::string count = padded(std::to_string(portCount.load(std::memory_order_relaxed)));
  return rightToLeft ? textLine(24) + count : count + textLine(24);
}

std::string checkingPortLine(bool rightToLeft) {
  // portIndex counts from zero, so index 2 shows as " 3 " here and as " COM3 " in phoneFoundLine.
  const std::string number = padded(std::to_string(portIndex.load(std::memory_order_relaxed) + 1));
  // Built up in place: GCC 12 misreads " " + std::string&& as an overlapping copy (-Wrestrict).
  std::string line = " ";
  line += rightToLeft ? number + textLine(25) : textLine(25) + number;
  return line;
}

std::string phoneFoundLine(bool rightToLeft) {
  const std::string port = padded("COM" + std::to_string(portIndex.load(std::memory_order_relaxed) + 1));
  return rightToLeft ? port + textLine(26) : textLine(26) + port;
}
