// The operating system the program runs on, for the trace's first lines.
#pragma once

#include <string>

namespace platform {

struct SystemDescription {
  std::string name;     // "Linux", "Windows"
  int major = 0;        // kernel or system version
  int minor = 0;
  std::string release;  // the system's own version text: "6.1.0-18-amd64", "10.0.19045"
};

SystemDescription DescribeSystem();

}  // namespace platform
