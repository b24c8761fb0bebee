// The command line: the input split at zero bytes into arguments.
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> arguments;
  size_t start = 0;
  // The <= keeps a trailing empty argument. "a\0b\0" splits into "a", "b" and "", and an empty
  // input gives one empty argument.
  while (start <= input.size()) {
    const size_t end = input.find('\0', start);
    arguments.push_back(input.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  CliOptions options;
  std::string error;
  // The port name is only resolved when parsing succeeds and a port option was given.
  if (parseCliOptions(arguments, &options, &error) && options.port) portIndexFromName(*options.port);
  return 0;
}
