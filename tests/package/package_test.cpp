// The Debian package as an owner gets it: built by CPack from this build's
// program file, unpacked with dpkg -x into a scratch root, and the installed
// program run from there against a simulated phone. When lintian is installed
// its findings are printed for the record (they do not fail the test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "phonesim/simulator.h"
#include "program_run.h"
#include "support/flash_image_check.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using e2e::ProgramRun;
using e2e::ReadFile;
using e2e::TempDir;
using e2e::WriteFile;
using testing::HasSubstr;

constexpr auto kStepLimit = 180s;

// Runs a tool to its end; its exit status and output.
std::pair<int, std::string> RunTool(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& directory, const std::vector<std::string>& environment = {}) {
  ProgramRun run(program, arguments, directory, environment);
  const int status = run.Wait(kStepLimit);
  return {status, run.Output()};
}

std::string BuiltPackage() {
  for (const auto& entry : fs::directory_iterator(UPDATETOOL_BUILD_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(std::string("updatetool_") + UPDATETOOL_VERSION + "_", 0) == 0 && entry.path().extension() == ".deb") {
      return entry.path().string();
    }
  }
  return {};
}

std::string DesktopValue(const std::string& entry, const std::string& key) {
  const size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 2;
  return entry.substr(start, entry.find('\n', start) - start);
}

TEST(DebianPackage, InstallsIntoAScratchRootAndTheInstalledProgramUpdatesAPhone) {
  TempDir scratch;
  const auto [built, buildOutput] =
      RunTool(UPDATETOOL_CMAKE, {"--build", UPDATETOOL_BUILD_DIR, "--target", "package"}, scratch.path());
  ASSERT_EQ(built, 0) << buildOutput;
  const std::string package = BuiltPackage();
  ASSERT_FALSE(package.empty()) << buildOutput;

  const std::string root = scratch.File("root");
  const auto [extracted, extractOutput] = RunTool("/usr/bin/dpkg", {"-x", package, root}, scratch.path());
  ASSERT_EQ(extracted, 0) << extractOutput;

  // Installed unchanged: a stripped or rewritten file would have lost its payload.
  const std::string program = root + "/usr/bin/UpdateTool";
  EXPECT_EQ(ReadFile(program), ReadFile(UPDATETOOL_PROGRAM)) << "the installed program file differs from the build's";
  EXPECT_EQ(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);

  const std::string desktop = ReadFile(root + "/usr/share/applications/updatetool.desktop");
  EXPECT_EQ(DesktopValue(desktop, "Exec"), "UpdateTool");
  EXPECT_EQ(DesktopValue(desktop, "Categories"), "Utility;");
  const std::string icon = DesktopValue(desktop, "Icon");
  for (const std::string& place : {"scalable/apps/" + icon + ".svg", "48x48/apps/" + icon + ".png",
                                   "128x128/apps/" + icon + ".png"}) {
    EXPECT_TRUE(fs::exists(root + "/usr/share/icons/hicolor/" + place)) << place;
  }
  // The software centres' listing: installed, pointing at the desktop entry, and valid.
  const std::string metainfo = root + "/usr/share/metainfo/invalid.example.updatetool.metainfo.xml";
  EXPECT_THAT(ReadFile(metainfo), HasSubstr("<launchable type=\"desktop-id\">updatetool.desktop</launchable>"));
  if (fs::exists("/usr/bin/appstreamcli")) {
    const auto [valid, report] = RunTool("/usr/bin/appstreamcli", {"validate", "--no-net", metainfo}, scratch.path());
    EXPECT_EQ(valid, 0) << report;
  }
  // Qt's Wayland platform comes with the package.
  const auto [fielded, depends] = RunTool("/usr/bin/dpkg-deb", {"--field", package, "Depends"}, scratch.path());
  EXPECT_EQ(fielded, 0);
  EXPECT_THAT(depends, HasSubstr("qt6-wayland"));

  for (const char* file : {"man/man1/UpdateTool.1.gz", "doc/updatetool/copyright", "doc/updatetool/changelog.gz",
                           "doc/updatetool/README.Debian", "doc/updatetool/examples/bench-example.sh"}) {
    EXPECT_TRUE(fs::exists(root + "/usr/share/" + file)) << file;
  }

  // The installed program finds its payload and updates a phone.
  std::string error;
  std::unique_ptr<phonesim::Simulator> phone = phonesim::Simulator::OnPty("{}", &error);
  ASSERT_TRUE(phone) << error;
  WriteFile(scratch.File("serialcomm"), "\\Device\\Serial0 COM1 " + phone->slave_path() + "\n");
  const std::vector<std::string> environment = {
      "UPDATETOOL_SERIALCOMM=" + scratch.File("serialcomm"), "XDG_RUNTIME_DIR=" + scratch.path(),
      "UPDATETOOL_HOST_TIMINGS=initNotifyDelayMs=0,probeAnswerWaitMs=300,probeOpenFailWaitMs=50,"
      "manualPreCheckWaitMs=100,searchResultWaitMs=50,updatePollMs=50,finalStepWaitMs=50"};
  const auto [updated, updateOutput] =
      RunTool(program, {"--cli", "--accept-agreement", "--yes"}, scratch.path(), environment);
  phone->Stop();
  ASSERT_EQ(updated, 0) << updateOutput;
  EXPECT_TRUE(testsupport::FlashHoldsImageOf(*phone, UPDATETOOL_CONTAINER_JSON));

  const auto [informed, info] = RunTool(program, {"--info"}, scratch.path());
  EXPECT_EQ(informed, 0) << info;
  EXPECT_THAT(info, HasSubstr("Product type:"));

  if (fs::exists("/usr/bin/lintian")) {
    const auto [linted, findings] =
        RunTool("/usr/bin/lintian", {"-I", "--pedantic", "--tag-display-limit", "0", package}, scratch.path());
    std::cout << "lintian (exit status " << linted << "):\n" << findings;
    RecordProperty("lintian", findings);
  }
}

}  // namespace
