#include "doralex/frame/log.h"

#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "doralex/types.h"
#include "platform/own_file.h"
#include "platform/system_time.h"

namespace dlx {
namespace {

// Written by the diagnostic configuration before any update thread starts.
LogSettings settings{};
std::atomic<std::FILE*> channelStreams[kChannelCount];
// The last character written to any channel stream, shared by all channels.
std::atomic<char> lastCharacter{'\n'};

bool admitted(int32_t on, int32_t maxLevel, uint16_t mask, int32_t level, uint16_t category) {
  return on && level <= maxLevel && (category & mask) == category;
}

void writeTimeStamp(std::FILE* stream) {
  const auto now = std::chrono::system_clock::now();
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  std::tm local{};
  platform::LocalTime(std::chrono::system_clock::to_time_t(now), &local);
  std::fprintf(stream, "%02d:%02d:%02d:%03d :", local.tm_hour, local.tm_min, local.tm_sec,
               static_cast<int>(sinceEpoch % 1000));
}

}  // namespace

void LogMessage(uint16_t channel, int32_t level, uint16_t category, const char* format, ...) {
  if (!settings.debugOn && !settings.fileOn) return;

  char text[200];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  if (admitted(settings.debugOn, settings.debugLevel, settings.debugCategories, level, category)) {
    std::fputs(text, stderr);
  }
  std::FILE* stream = channel < kChannelCount ? channelStreams[channel].load() : nullptr;
  if (stream &&
      admitted(settings.fileOn, settings.fileLevel, settings.fileCategories, level, category)) {
    char last = lastCharacter.load();
    if (last == '\r' || last == '\n') writeTimeStamp(stream);
    std::fputs(text, stream);
    std::fflush(stream);
    std::size_t length = std::strlen(text);
    if (length > 0) lastCharacter.store(text[length - 1]);
  }
}

void SetLogSettings(const LogSettings& newSettings) { settings = newSettings; }

LogSettings GetLogSettings() { return settings; }

void SetChannelStream(uint16_t channel, std::FILE* stream) {
  if (channel < kChannelCount) channelStreams[channel].store(stream);
}

namespace {

// A log file for appending, or nothing. The program may run as root: a name
// in a folder others may write to could be a link or a FIFO planted there, so
// such folders are not used at all, links are not followed and only a
// regular file of the user's own is written.
std::FILE* openLogFile(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? path.substr(0, 1) : path.substr(0, slash);
  if (platform::FolderOthersMayWrite(folder)) return nullptr;
  std::string why;
  return platform::OwnFile::intoStream(
      platform::OwnFile::open(path, platform::OwnFile::Options{true, false, true}, &why));
}

}  // namespace

// DORALEX_LOG=LEVEL[:CATEGORIES] turns on the standard-error sink;
// DORALEX_LOG_FILE=PREFIX additionally writes each channel to PREFIX.chN.log
// with the same level and categories. Categories default to all (0xF).
void ConfigureLogFromEnvironment() {
  const char* spec = std::getenv("DORALEX_LOG");
  if (!spec || !*spec) return;
  char* end = nullptr;
  long level = std::strtol(spec, &end, 0);
  unsigned long categories = 0xF;
  if (end && *end == ':') categories = std::strtoul(end + 1, nullptr, 0);

  LogSettings configured{};
  configured.debugOn = 1;
  configured.debugLevel = static_cast<int32_t>(level);
  configured.debugCategories = static_cast<uint16_t>(categories);

  const char* prefix = std::getenv("DORALEX_LOG_FILE");
  if (prefix && *prefix) {
    configured.fileOn = 1;
    configured.fileLevel = configured.debugLevel;
    configured.fileCategories = configured.debugCategories;
    for (uint16_t channel = 0; channel < kChannelCount; ++channel) {
      if (channelStreams[channel].load()) continue;
      std::string path = std::string(prefix) + ".ch" + std::to_string(channel) + ".log";
      SetChannelStream(channel, openLogFile(path));
    }
  }
  SetLogSettings(configured);
}

}  // namespace dlx
