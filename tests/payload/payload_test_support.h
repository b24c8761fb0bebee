// A scratch directory that is also the working directory (where the trace
// file lives) for the length of one test.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <random>
#include <string>
#include <vector>

class ScratchDirectory {
 public:
  ScratchDirectory() {
    // A new folder of a random name in the system's temporary folder (the
    // tests also build for Windows, which has no mkdtemp).
    std::random_device random;
    do {
      path_ = (std::filesystem::temp_directory_path() / ("payload-test-" + std::to_string(random()))).string();
    } while (!std::filesystem::create_directory(path_));
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  // A file still open cannot be removed on Windows (the trace file stays open
  // for the rest of the process): its folder is then left to the system's
  // temporary folder.
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::filesystem::path previous_;
};

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();  // (not istreambuf_iterator: MinGW's GCC warns of a null dereference there)
  return std::move(text).str();
}
