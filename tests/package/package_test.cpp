// The Debian package as an owner gets it: built by CPack from this build's
// program file, unpacked with dpkg -x into a scratch root, and the installed
// program run from there against a simulated phone. When lintian is installed
// its findings are printed for the record (they do not fail the test).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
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

// The newest package of this version in the build folder (plain or +devkeys).
std::string BuiltPackage() {
  std::string newest;
  fs::file_time_type newestTime{};
  for (const auto& entry : fs::directory_iterator(UPDATETOOL_BUILD_DIR)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(std::string("updatetool_") + UPDATETOOL_VERSION, 0) == 0 && entry.path().extension() == ".deb" &&
        (newest.empty() || entry.last_write_time() > newestTime)) {
      newest = entry.path().string();
      newestTime = entry.last_write_time();
    }
  }
  return newest;
}

std::string HexText(const std::string& file) {
  std::string text;
  for (const char c : ReadFile(file)) {
    if (std::isxdigit(static_cast<unsigned char>(c))) text += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

std::string BytesOfHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

// Every regular file below `root`.
std::vector<fs::path> FilesBelow(const std::string& root) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  return files;
}

std::string DesktopValue(const std::string& entry, const std::string& key) {
  const size_t at = entry.find("\n" + key + "=");
  if (at == std::string::npos) return {};
  const size_t start = at + key.size() + 2;
  return entry.substr(start, entry.find('\n', start) - start);
}

// What readelf shows of the program: hardened as a release must be.
void ExpectHardened(const std::string& program, const std::string& scratch) {
  const auto [headerRead, header] = RunTool("/usr/bin/readelf", {"-W", "-h", "-l", "-d", "-n", program}, scratch);
  ASSERT_EQ(headerRead, 0) << header;
  EXPECT_THAT(header, HasSubstr("DYN (Position-Independent Executable file)"));
  EXPECT_THAT(header, HasSubstr("GNU_RELRO"));
  EXPECT_THAT(header, testing::AnyOf(HasSubstr("(BIND_NOW)"), HasSubstr("Flags: NOW")));
  EXPECT_THAT(header, testing::ContainsRegex("FLAGS_1.*NOW"));
  // Control-flow protection: Debian 12's C start files carry no IBT/SHSTK
  // property, so the linker drops the file's; the program's own functions
  // still start with ENDBR64.
  const auto [counted, landingPads] =
      RunTool("/bin/sh", {"-c", "objdump -d --no-show-raw-insn \"$0\" | grep -c endbr64", program}, scratch);
  ASSERT_EQ(counted, 0) << landingPads;
  EXPECT_GT(std::stoul(landingPads), 1000u) << "built without -fcf-protection";
  const auto [symbolsRead, symbols] = RunTool("/usr/bin/readelf", {"-W", "--dyn-syms", program}, scratch);
  ASSERT_EQ(symbolsRead, 0);
  EXPECT_THAT(symbols, HasSubstr("__stack_chk_fail"));
  EXPECT_THAT(symbols, testing::ContainsRegex("__[a-z_]+_chk"));
}

TEST(DebianPackage, InstallsIntoAScratchRootAndTheInstalledProgramUpdatesAPhone) {
  TempDir scratch;
  if (std::string(UPDATETOOL_BUILD_DIR) != UPDATETOOL_THIS_BUILD_DIR) {
    const auto [programBuilt, programOutput] =
        RunTool(UPDATETOOL_CMAKE, {"--build", UPDATETOOL_BUILD_DIR, "--target", "UpdateTool"}, scratch.path());
    ASSERT_EQ(programBuilt, 0) << programOutput;
  }
  const auto [built, buildOutput] =
      RunTool(UPDATETOOL_CMAKE, {"--build", UPDATETOOL_BUILD_DIR, "--target", "package"}, scratch.path());
  ASSERT_EQ(built, 0) << buildOutput;
  const std::string package = BuiltPackage();
  ASSERT_FALSE(package.empty()) << buildOutput;

  const auto [version, versionOutput] = RunTool("/usr/bin/dpkg-deb", {"-f", package, "Version"}, scratch.path());
  const auto [described, description] = RunTool("/usr/bin/dpkg-deb", {"-f", package, "Description"}, scratch.path());
  ASSERT_EQ(version, 0) << versionOutput;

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

  // A program built with the public development keys says so, and so does
  // its package: nobody takes it for a release.
  const auto [shown, versionText] = RunTool(program, {"--version"}, scratch.path());
  EXPECT_EQ(shown, 0) << versionText;
  const bool developmentKeys = versionText.find("development keys") != std::string::npos;
  EXPECT_EQ(versionOutput.find("+devkeys") != std::string::npos, developmentKeys) << versionOutput << versionText;
  EXPECT_EQ(description.find("development key set") != std::string::npos, developmentKeys) << description;
  if (HexText(std::string(UPDATETOOL_KEY_DIR) + "/rsa-modulus.hex") ==
      HexText(std::string(UPDATETOOL_SOURCE_DIR) + "/keys/rsa-modulus.hex")) {
    EXPECT_TRUE(developmentKeys) << "built with keys/ but not marked";
  }

  // The signing half of the key set is in no file of the package, as a key
  // file, as text or as the bytes a program would carry.
  const std::string signHex = HexText(std::string(UPDATETOOL_KEY_DIR) + "/rsa-sign-exponent.hex");
  ASSERT_GE(signHex.size(), 64u);
  for (const fs::path& file : FilesBelow(root)) {
    EXPECT_EQ(file.filename().string().find("sign"), std::string::npos) << file;
    const std::string content = ReadFile(file.string());
    std::string lower = content;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(lower.find(signHex), std::string::npos) << file << " holds the signing exponent as text";
    EXPECT_EQ(content.find(BytesOfHex(signHex)), std::string::npos) << file << " holds the signing exponent";
  }

  // No test hooks: the shipped program does not know the variables that
  // shorten its waits, and a malformed one does not even stop it (the test
  // program refuses it at once).
  const std::string programBytes = ReadFile(program);
  for (const char* hook : {"UPDATETOOL_HOST_TIMINGS", "UPDATETOOL_LIBRARY_TIMINGS"}) {
    EXPECT_EQ(programBytes.find(hook), std::string::npos) << hook << " is in the shipped program";
    EXPECT_NE(ReadFile(UPDATETOOL_TEST_PROGRAM).find(hook), std::string::npos) << hook << " (the check itself is blind)";
  }
  const std::vector<std::string> malformed = {"UPDATETOOL_HOST_TIMINGS=nonsense", "UPDATETOOL_SERIALCOMM=/dev/null",
                                              "XDG_RUNTIME_DIR=" + scratch.path()};
  const auto [testRefused, testOutput] = RunTool(UPDATETOOL_TEST_PROGRAM, {"--cli", "--yes"}, scratch.path(), malformed);
  EXPECT_EQ(testRefused, 2) << testOutput;
  const auto [shippedRan, shippedOutput] = RunTool(program, {"--cli", "--yes"}, scratch.path(), malformed);
  EXPECT_NE(shippedRan, 2) << shippedOutput;
  EXPECT_EQ(shippedOutput.find("timing"), std::string::npos) << shippedOutput;

  if (UPDATETOOL_EXPECT_HARDENED) {
    ExpectHardened(program, scratch.path());
  } else {
    std::cout << "The package comes from the sanitizer build: its hardening is not checked "
                 "(set UPDATETOOL_PACKAGE_BUILD_DIR to a Release build).\n";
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

// The mark follows the key set: a build configured with a key set of its own
// (generated here) makes a package without +devkeys and a program that does
// not call its keys development keys.
TEST(DebianPackage, ABuildWithAGeneratedKeySetIsNotMarked) {
  TempDir scratch;
  const std::string keys = scratch.File("keys");
  const auto [generated, generateOutput] = RunTool(UPDATETOOL_MKPAYLOAD, {"generate-keys", keys}, scratch.path());
  ASSERT_EQ(generated, 0) << generateOutput;
  const std::string build = scratch.File("build");
  const auto [configured, configureOutput] =
      RunTool(UPDATETOOL_CMAKE,
              {"-S", UPDATETOOL_SOURCE_DIR, "-B", build, "-G", "Ninja", "-DUPDATETOOL_TESTS=OFF",
               "-DUPDATETOOL_BENCH=OFF", "-DUPDATETOOL_KEY_DIR=" + keys},
              scratch.path());
  ASSERT_EQ(configured, 0) << configureOutput;
  const std::string cpack = ReadFile(build + "/CPackConfig.cmake");
  EXPECT_THAT(cpack, HasSubstr(std::string("set(CPACK_PACKAGE_VERSION \"") + UPDATETOOL_VERSION + "\")"));
  EXPECT_EQ(cpack.find("devkeys"), std::string::npos);
  EXPECT_EQ(cpack.find("development key set"), std::string::npos);
  EXPECT_THAT(ReadFile(build + "/host/compiled_payload_keys.cpp"), HasSubstr("bool builtWithDevelopmentKeys() { return false; }"));
}

}  // namespace
