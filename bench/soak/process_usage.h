// What a process holds at one moment: open descriptors, threads, resident
// memory and the heap in use, read from /proc and the allocator.
#pragma once

#include <cstddef>
#include <string>

struct ProcessUsage {
  int fds = 0;
  int threads = 0;
  long rssKb = 0;
  std::size_t heapBytes = 0;  // the allocator's bytes in use (all arenas)
};

ProcessUsage CurrentUsage();
std::string Describe(const ProcessUsage& usage);
