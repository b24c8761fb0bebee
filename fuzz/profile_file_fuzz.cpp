// The profile file reader (addifast.ini): the first line of the input names
// the section and the key looked up ("section\0key"), the rest is the file.
#include <cstdint>
#include <string>

#include "fuzz_file.h"
#include "platform/profile_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const size_t lineEnd = input.find('\n');
  const std::string lookup = input.substr(0, lineEnd);
  const std::string file = lineEnd == std::string::npos ? std::string() : input.substr(lineEnd + 1);
  const size_t split = lookup.find('\0');
  const std::string section = lookup.substr(0, split);
  const std::string key = split == std::string::npos ? std::string("Port") : lookup.substr(split + 1);
  const std::string& path = fuzzfile::Path("addifast");
  if (!fuzzfile::Write(path, reinterpret_cast<const uint8_t*>(file.data()), file.size())) return 0;
  for (const std::size_t maxLength : {std::size_t{0}, std::size_t{1}, std::size_t{8}, std::size_t{255}}) {
    platform::ReadProfileString(path, section, key, "default", maxLength);
  }
  return 0;
}
