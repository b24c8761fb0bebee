/*
 * Takes a snapshot of the process from Linux's /proc and glibc's mallinfo2. The descriptor count
 * and the figures from /proc/self/status come back as -1 when they cannot be read, and Describe
 * renders all four figures as one line for logs and failure messages.
 */
#include "process_usage.h"

#include <dirent.h>
#include <malloc.h>

#include <fstream>
#include <string>

namespace {

int openDescriptors() {
  DIR* dir = opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = readdir(dir)) count += entry->d_name[0] != '.';
  closedir(dir);
  return count - 1;  // the directory being read
}

long statusValue(const std::string& key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The key carries its colon; stol skips the blanks after it and stops at the unit, so "VmRSS:
    // 5120 kB" gives 5120.
    if (line.compare(0, key.size(), key) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

}  // namespace

ProcessUsage CurrentUsage() {
  ProcessUsage usage;
  usage.fds = openDescriptors();
  usage.threads = static_cast<int>(statusValue("Threads:"));
  usage.rssKb = statusValue("VmRSS:");
  usage.heapBytes = mallinfo2().uordblks;
  return usage;
}

std::string Describe(const ProcessUsage& usage) {
  return std::to_string(usage.fds) + " fds, " + std::to_string(usage.threads) + " threads, " +
         std::to_string(usage.rssKb) + " KiB resident, " + std::to_string(usage.heapBytes) + " heap bytes";
}
