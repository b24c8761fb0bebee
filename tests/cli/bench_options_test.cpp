// The service bench's options on the command line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_options.h"

namespace {

struct OptionRow {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;  // nullptr: accepted

  // Google Test finds this PrintTo by argument lookup and prints only the row's name when it shows
  // a parameter, instead of dumping the struct's bytes.
  friend void PrintTo(const OptionRow& row, std::ostream* os) { *os << row.name; }
};

class BenchOptions : public ::testing::TestWithParam<OptionRow> {};

// Each row is parsed into a fresh CliOptions. An accepted row must also leave options.cli set. A
// refused row passes if its expected text appears anywhere in the error, so the message may say
// more than the row quotes: "needs a value" covers both --progress and --log given without a
// value.
TEST_P(BenchOptions, AcceptedOrRefusedWithTheReason) {
  CliOptions options;
  std::string error;
  const bool accepted = parseCliOptions(GetParam().arguments, &options, &error);
  if (GetParam().error == nullptr) {
    EXPECT_TRUE(accepted) << error;
    EXPECT_TRUE(options.cli) << "these options belong to the terminal";
  } else {
    EXPECT_FALSE(accepted);
    EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
  }
}

// The lambda names each instance after its row. Google Test requires these names to be unique and
// made only of letters, digits and underscores, so a new row needs a name like the ones shown.
INSTANTIATE_TEST_SUITE_P(
    Cli, BenchOptions,
    ::testing::Values(OptionRow{"Check", {"--check"}, nullptr},
                      OptionRow{"CheckJsonOnAPort", {"--check", "--json", "--port", "COM12"}, nullptr},
                      OptionRow{"ProgressAndLog", {"--progress", "json", "--log", "bench.log"}, nullptr},
                      OptionRow{"CheckWithProgress", {"--check", "--progress", "json"}, "--check prints one answer"},
                      OptionRow{"CheckWithManual", {"--check", "--port", "COM1", "--manual"}, "never starts"},
                      OptionRow{"ProgressOtherForm", {"--progress", "text"}, "--progress takes json"},
                      OptionRow{"ProgressWithoutForm", {"--progress"}, "needs a value"},
                      OptionRow{"LogWithoutFile", {"--log"}, "needs a value"},
                      OptionRow{"LogEmpty", {"--log", ""}, "needs a file name"},
                      OptionRow{"JsonWithAnUpdate", {"--cli", "--json"}, "--json goes with"},
                      OptionRow{"CheckAndInfo", {"--check", "--info"}, "cannot be combined"},
                      OptionRow{"ListWithLog", {"--list-ports", "--log", "x"}, "go with an update or --check"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
