// Test support: the host trace switched on in a folder of its own (the trace
// file lives in the working directory), and its text after the run's header.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/trace.h"

namespace testsupport {

class TraceFolder {
 public:
  TraceFolder() {
    char name[] = "/tmp/hosttrace-XXXXXX";
    folder_ = mkdtemp(name);
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    std::ofstream("QuorTest.txt");
    started_ = startTrace();
  }
  ~TraceFolder() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  TraceFolder(const TraceFolder&) = delete;
  TraceFolder& operator=(const TraceFolder&) = delete;

  bool started() const { return started_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Everything written after the two header lines.
  std::string text() const {
    std::ifstream file(folder_ / "QuorTest.txt", std::ios::binary);
    std::stringstream all;
    all << file.rdbuf();
    std::string content = all.str();
    const std::string versionLine = "UpdateTool Version Nr. 1.03\r\n";
    const std::size_t end = content.find(versionLine);
    return end == std::string::npos ? content : content.substr(end + versionLine.size());
  }

 private:
  std::filesystem::path folder_;
  std::filesystem::path previous_;
  bool started_ = false;
};

}  // namespace testsupport
