// JSON lines on one stream, each written whole: `--progress json` and
// `--check --json`. A line is flushed at once so a script sees each event as
// it happens.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

// One line of `value`; bytes that are not UTF-8 (a phone's erased fields) become U+FFFD.
std::string jsonLine(const nlohmann::json& value);

class ProgressJson {
 public:
  explicit ProgressJson(std::FILE* out) : out_(out) {}

  void step(int step, const std::string& text);
  // The update's percentage, which never goes back: a lower value is not sent.
  void progress(int percent, unsigned sent, unsigned total);
  // Sent when the facts differ from the ones sent last.
  void phone(const nlohmann::json& facts);
  void message(const std::string& text);
  // The last line; nothing is written after it.
  void end(const nlohmann::json& event);

 private:
  void write(nlohmann::json event);

  std::FILE* out_;
  std::mutex mutex_;  // the front end's thread and a signal's ending
  int lastPercent_ = -1;
  nlohmann::json lastPhone_;
  bool ended_ = false;
};
