// mkpayload as a command: key generation, wrap, and verify with the loader.
#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>

#include "host/payload_keys.h"
#include "host/payload_loader.h"
#include "payload_test_support.h"
#include "tools/mkpayload/key_set.h"
#include "tools/mkpayload/payload_writer.h"

namespace {

// The exit status and the merged stdout and stderr of one mkpayload run.
struct CommandResult {
  int exitCode;
  std::string output;
};

CommandResult mkpayload(const std::string& arguments) {
  // "2>&1" sends stderr into the pipe too, so error messages show up in output.
  const std::string command = std::string(MKPAYLOAD_PATH) + " " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  std::array<char, 512> chunk;
  size_t n;
  while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) output.append(chunk.data(), n);
  const int status = pclose(pipe);
  // -1 when the process did not exit normally, for example when a signal killed it; otherwise its
  // exit code.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// The hex SHA-256 digest, in the form verify prints after the length.
std::string sha256Hex(const std::vector<uint8_t>& bytes) {
  uint8_t digest[32];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return mkpayload::toHex(digest, length);
}

// Each test works in a fresh ScratchDirectory that holds a 7777-byte container and a 4096-byte
// program of 0x7F bytes.
class Mkpayload : public testing::Test {
 protected:
  void SetUp() override {
    container_.resize(7777);
    // Byte i is (i * i + 1) mod 256: byte 3 is 10, and byte 16 is 257 mod 256 = 1.
    for (size_t i = 0; i < container_.size(); ++i) container_[i] = static_cast<uint8_t>(i * i + 1);
    writeBytes("container.bin", container_);
    writeBytes("program", std::vector<uint8_t>(4096, 0x7F));
    // Makes the program executable, so a test can check that wrap's output keeps the mode.
    chmod("program", 0755);
  }

  std::string wrap(const std::string& keyDir, const std::string& out, const std::string& extra = "") {
    // extra is appended as it is, so it must begin with a space.
    return "wrap --keys " + keyDir + " --container container.bin --program program --out " + out + extra;
  }

  ScratchDirectory dir_;
  std::vector<uint8_t> container_;
};

TEST_F(Mkpayload, WrapThenVerifyRoundTrip) {
  // A fixed stamp makes the header bytes checked below predictable.
  const CommandResult wrapped = mkpayload(wrap(UPDATETOOL_TEST_KEY_DIR, "wrapped", " --time-stamp 1234567890"));
  ASSERT_EQ(wrapped.exitCode, 0) << wrapped.output;
  const CommandResult verified = mkpayload("verify wrapped");
  EXPECT_EQ(verified.exitCode, 0);
  // verify exits 0 and prints the container's length and hash.
  EXPECT_EQ(verified.output, "OK 7777 " + sha256Hex(container_) + "\n");

  const std::string file = readText("wrapped");
  ASSERT_GT(file.size(), 4096u + 138 + 34);
  EXPECT_EQ(file.substr(0, 4096), std::string(4096, 0x7F)) << "the program is copied unchanged";
  // Version 00 01, then 1234567890 = 0x499602D2 with the most significant byte first, then the
  // signature length 0x80 = 128.
  EXPECT_EQ(file.substr(4096, 10), std::string("\x00\x01\x49\x96\x02\xD2\x00\x00\x00\x80", 10));
  // 7777 / 16 = 486, and one more padding block gives 487 * 16 = 7792, so the file is 4096 + 138 +
  // 7792 + 34 = 12060 bytes.
  EXPECT_EQ(file.size(), 4096u + 138 + (7777 / 16 + 1) * 16 + 34);
  EXPECT_EQ(file.substr(file.size() - 7), "QVX_UDT");
  struct stat st {};
  ASSERT_EQ(stat("wrapped", &st), 0);
  // wrap gives its output the program's 0755 mode.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST_F(Mkpayload, WrapMayReplaceTheProgramItself) {
  // The output and the program are the same path, and the result still verifies against the
  // original container.
  ASSERT_EQ(mkpayload(wrap(UPDATETOOL_TEST_KEY_DIR, "program")).exitCode, 0);
  EXPECT_EQ(mkpayload("verify program").output, "OK 7777 " + sha256Hex(container_) + "\n");
}

int bitsOf(const std::vector<uint8_t>& bytes) {
  // BN_num_bits counts from the highest set bit, so leading zero bytes do not count: {0x01, 0x00,
  // 0x01} gives 17.
  BIGNUM* bn = BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr);
  const int bits = BN_num_bits(bn);
  BN_free(bn);
  return bits;
}

// Loads a program file with the keys of a key set instead of the compiled ones.
bool loadWith(const mkpayload::KeySet& keys, const std::string& path, std::vector<uint8_t>* plain,
              std::string* failure) {
  // Builds loader keys from the set's public half: the cipher key, IV tail, modulus and verify
  // exponent.
  const PayloadKeys payloadKeys =
      makePayloadKeys(keys.cipherKey.data(), keys.ivTail.data(), keys.modulus.data(),
                      static_cast<uint32_t>(keys.modulus.size()), keys.verifyExponent.data(),
                      static_cast<uint32_t>(keys.verifyExponent.size()));
  size_t length = 0;
  std::unique_ptr<uint8_t[]> buffer;
  // On failure, *failure holds the reason and *plain is left as it was.
  if (!loadPayloadFile(path, payloadKeys, &length, &buffer, failure)) return false;
  plain->assign(buffer.get(), buffer.get() + length);
  return true;
}

TEST_F(Mkpayload, GeneratedKeysAreFullLengthAndSignOnlyWithTheirOwnExponent) {
  const CommandResult generated = mkpayload("generate-keys fresh");
  ASSERT_EQ(generated.exitCode, 0) << generated.output;
  mkpayload::KeySet keys;
  std::string error;
  ASSERT_TRUE(mkpayload::readKeySet("fresh", keys, error)) << error;
  // 33 characters are 32 hex digits for a 16-byte key plus one more. The IV tail is 12 bytes, or
  // 24 digits plus one, and the signing exponent is 128 bytes, or 256 digits plus one.
  EXPECT_EQ(readText("fresh/aes128.hex").size(), 33u);
  EXPECT_EQ(readText("fresh/ivtail.hex").size(), 25u);
  EXPECT_EQ(readText("fresh/rsa-sign-exponent.hex").size(), 257u);
  // These are bit counts, not byte counts, so an exponent padded with leading zero bytes does not
  // pass for 1024 bits.
  EXPECT_EQ(bitsOf(keys.modulus), 1024);
  EXPECT_EQ(bitsOf(keys.verifyExponent), 1024);
  EXPECT_EQ(bitsOf(keys.signExponent), 1024) << "a short signing exponent can be guessed";

  // The pair works: a payload wrapped with the set loads with its public half.
  ASSERT_EQ(mkpayload(wrap("fresh", "foreign")).exitCode, 0);
  std::vector<uint8_t> plain;
  std::string failure;
  ASSERT_TRUE(loadWith(keys, "foreign", &plain, &failure)) << failure;
  EXPECT_EQ(plain, container_);
  // A payload signed and encrypted with other keys than the program's is refused.
  const CommandResult verified = mkpayload("verify foreign");
  EXPECT_EQ(verified.exitCode, 1);
  EXPECT_TRUE(verified.output == "decryption failed!\n" || verified.output == "could not verify signature!\n")
      << verified.output;

  // Signing with 65537 over the published modulus and cipher key forges nothing.
  mkpayload::KeySet forger = keys;
  forger.signExponent = {0x01, 0x00, 0x01};
  // wrapProgram is called directly, with time stamp 1, without going through the command line.
  ASSERT_TRUE(mkpayload::wrapProgram(forger, "container.bin", "program", "forged", 1, error)) << error;
  EXPECT_FALSE(loadWith(keys, "forged", &plain, &failure));
  // The modulus and cipher key are the fresh set's, so only the signature check can refuse the
  // file.
  EXPECT_EQ(failure, "could not verify signature!");
}

TEST_F(Mkpayload, RefusesBadInput) {
  // A key set with one bad file: wrap names the file and writes nothing.
  const std::string kSignExponent = "rsa-sign-exponent.hex";
  struct BadKeyFile {
    std::string name, content;
  };
  const std::vector<BadKeyFile> badFiles = {
      {"aes128.hex", "12x4"},
      // A short signing exponent, also when padded to the length of the modulus.
      {kSignExponent, "010001\n"},
      {kSignExponent, "00" + readText(std::string(UPDATETOOL_TEST_KEY_DIR) + "/" + kSignExponent).substr(2)},
  };
  for (const BadKeyFile& bad : badFiles) {
    SCOPED_TRACE(bad.name + ": " + bad.content.substr(0, 8));
    // Clears the previous case's set, so only this case's bad file differs from the test set.
    std::filesystem::remove_all("broken");
    std::filesystem::create_directory("broken");
    for (const char* name : {"aes128.hex", "ivtail.hex", "rsa-modulus.hex", "rsa-verify-exponent.hex",
                             "rsa-sign-exponent.hex"})
      std::filesystem::copy_file(std::string(UPDATETOOL_TEST_KEY_DIR) + "/" + name, std::string("broken/") + name);
    writeBytes("broken/" + bad.name, std::vector<uint8_t>(bad.content.begin(), bad.content.end()));
    const CommandResult badKeys = mkpayload(wrap("broken", "out"));
    EXPECT_EQ(badKeys.exitCode, 1);
    // The message names the bad file.
    EXPECT_NE(badKeys.output.find(bad.name), std::string::npos) << badKeys.output;
    // A refused wrap writes no output file.
    EXPECT_FALSE(std::filesystem::exists("out"));
  }

  // 99999999999 exceeds 4294967295, the largest value the 4-byte stamp field can hold, and is
  // refused with exit code 1.
  EXPECT_EQ(mkpayload(wrap(UPDATETOOL_TEST_KEY_DIR, "out", " --time-stamp 99999999999")).exitCode, 1);
  // Missing options and a bare "sign" exit with 2, unlike the 1 given for refused input.
  EXPECT_EQ(mkpayload("wrap --keys x --container container.bin").exitCode, 2);
  EXPECT_EQ(mkpayload("sign").exitCode, 2);

  const CommandResult plain = mkpayload("verify program");
  EXPECT_EQ(plain.exitCode, 1);
  // The program carries no payload, so its last 7 bytes, all 0x7F, are read as the Kennung; the
  // text ends in the loader's \r\n.
  EXPECT_EQ(plain.output, std::string("wrong Kennung ") + std::string(7, 0x7F) + "!\r\n");
}

}  // namespace
