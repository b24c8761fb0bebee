// The texts' tests read what the texts report through the host's trace file
// and error lines, connected as the program connects them at start.
#include <gtest/gtest.h>

#include "host/texts_reporting.h"

namespace {

class HostReporting : public ::testing::Environment {
 public:
  void SetUp() override { reportLanguageTextsThroughHost(); }
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new HostReporting);

}  // namespace
