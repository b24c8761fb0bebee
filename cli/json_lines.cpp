/*
 * Writes progress events as one compact JSON line each, tagged with schema 1 and flushed at once.
 * Every public method takes mutex_ and then calls write, and once end has run no more lines are
 * written.
 */
#include "cli/json_lines.h"

#include "cli/step_names.h"

using nlohmann::json;

std::string jsonLine(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

void ProgressJson::write(json event) {
  if (ended_) return;
  event["schema"] = 1;
  const std::string line = jsonLine(event) + "\n";
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

void ProgressJson::step(int step, const std::string& text) {
  std::lock_guard lock(mutex_);
  write({{"event", "step"}, {"step", stepName(step)}, {"text", text}});
}

void ProgressJson::progress(int percent, unsigned sent, unsigned total) {
  std::lock_guard lock(mutex_);
  // An equal or lower percentage is dropped: 40 after 40, or 39 after 40, sends nothing. The first
  // 0 is sent because lastPercent_ starts at -1.
  if (percent <= lastPercent_) return;
  lastPercent_ = percent;
  write({{"event", "progress"}, {"percent", percent}, {"blocks_sent", sent}, {"blocks_total", total}});
}

void ProgressJson::phone(const json& facts) {
  std::lock_guard lock(mutex_);
  if (facts == lastPhone_) return;
  lastPhone_ = facts;
  json event = facts;
  event["event"] = "phone";
  write(std::move(event));
}

void ProgressJson::message(const std::string& text) {
  std::lock_guard lock(mutex_);
  write({{"event", "message"}, {"text", text}});
}

void ProgressJson::end(const json& event) {
  std::lock_guard lock(mutex_);
  write(event);
  ended_ = true;
}
