// The read operation: acceptance, every refusal with its code and argument,
// the file-read mark and the release.
#include <cstring>

#include "container_fixture.h"
#include "doralex/engine/xbi_read.h"
#include "doralex/frame/library_state.h"

namespace dlx::test {
namespace {

using ::testing::ElementsAre;

// The accepted description has no signature or hash section, so the heap is the buffer's tail. Its
// data pointer points into the caller's buffer, with no copy: it is the last heapLength bytes.
TEST_F(ContainerTest, AcceptedContainerFillsProductInfoAndLayout) {
  ASSERT_EQ(Read(AcceptedDescription()), 1);
  EXPECT_TRUE(Codes().empty());
  EXPECT_STREQ(info_.productType, "R12X");
  EXPECT_STREQ(info_.projectName, "PRJ12X");
  // The version is "SVN: " followed by the hex digits of the SVN record. In the xbitool test, 0x52
  // gives "SVN: 52".
  EXPECT_STREQ(info_.version, "SVN: 4D2");
  EXPECT_STREQ(info_.compileDate, "01.02.03");
  EXPECT_STREQ(info_.compileTime, "04:05:06");
  EXPECT_STREQ(info_.fileType, "MobSw");
  EXPECT_STREQ(info_.splitMode, "No Split File");
  EXPECT_STREQ(info_.splitName, "No Split File");

  HeapLayout layout = GetHeapLayout();
  EXPECT_EQ(layout.signatureLength, 0u);
  EXPECT_EQ(layout.hashAreaLength, 0u);
  EXPECT_EQ(layout.heapLength, 200u + 4 * 5);  // 64+64+64+8 data bytes in four blocks
  EXPECT_EQ(layout.totalLength, size_);
  EXPECT_EQ(GetTransferLength(), layout.heapLength);
  EXPECT_EQ(GetHeapData(), buffer_.get() + size_ - layout.heapLength);
  EXPECT_EQ(GetHashList(), nullptr);
  // With no signature section, every key lookup gives null.
  EXPECT_EQ(GetSignatureEntry(7), nullptr);
}

// The header keeps 16 characters, so a 19-character text becomes "ABCDEFGHIJKLMNOP". Reading
// info_.productType over its full size shows it holds those 16 characters with no terminator. The
// projectName check then shows the neighbouring field was not overwritten.
TEST_F(ContainerTest, SixteenCharacterProductTypeFillsItsFieldWithoutSpilling) {
  json d = AcceptedDescription();
  d["header"]["records"][2]["text"] = "ABCDEFGHIJKLMNOPQRS";  // cut to 16 by the header field
  ASSERT_EQ(Read(d), 1);
  EXPECT_STREQ(GetXbiHeaderInfo().product_type, "ABCDEFGHIJKLMNOP");
  EXPECT_EQ(std::string(info_.productType, sizeof info_.productType), "ABCDEFGHIJKLMNOP");
  EXPECT_STREQ(info_.projectName, "PRJ12X");
}

// The section length S is 37 bytes for the 36-character magic and its zero byte, 6 per entry (a
// 4-byte key and a 2-byte length), the signature bytes, and a 4-byte end mark. For one 128-byte
// entry that is 37 + 6 + 128 + 4 = 175.
TEST_F(ContainerTest, SignatureMagicDecidesTheSignatureSection) {
  const std::string magic = "Quorvex Mobile Phones Signature File";
  struct Case {
    const char* name;
    json signature;
    uint32_t expectedS;
  } cases[] = {
      {"magic and zero byte", {{"entries", {{{"key_id", 9}, {"length", 128}}}}}, 37 + 6 + 128 + 4},
      {"magic without zero byte", {{"zero_byte", false}, {"end_mark", false}}, 0},
      {"other first bytes", {{"magic", "Quorvex Mobile Phones Signature Fil!"}, {"end_mark", false}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json d = AcceptedDescription();
    d["signature"] = c.signature;
    std::vector<uint8_t> bytes = Build(d);
    if (c.expectedS == 0) {
      // Without a section the container must start with the XBI magic: the
      // odd leading bytes make it unreadable (the header is not at 0).
      EXPECT_EQ(Read(bytes), 0);
      EXPECT_THAT(Codes(), ElementsAre(0x802u));
      EXPECT_EQ(Latest().intParams[0], 3);
      EXPECT_EQ(GetHeapLayout().signatureLength, 0u);
    } else {
      ASSERT_EQ(Read(bytes), 1);
      EXPECT_EQ(GetHeapLayout().signatureLength, c.expectedS);
      EXPECT_NE(GetSignatureEntry(9), nullptr);
    }
    ReleaseXbiContainer();
  }
}

// An empty signature object still builds the section's magic. Changing the header magic's last
// character leaves no XBI magic after the section, so the read fails with 0x802 and argument 3.
TEST_F(ContainerTest, SignatureMagicWithoutAnyXbiMagicAfterItIsRefused) {
  json d = AcceptedDescription();
  d["signature"] = json::object();
  d["header"]["magic"] = "Quorvex Mobile Phones Softwar_";
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x802u));
  EXPECT_EQ(Latest().intParams[0], 3);
}

// Every case spoils the fourth header record. All of them surface the same way: 0x802 with
// argument 3, descriptor "d", and the read-error text. The file-read mark stays clear, unlike the
// 0x807 and 0x808 refusals below.
TEST_F(ContainerTest, RecordFaultsAreCaughtByThePreparation) {
  struct Case {
    const char* name;
    json override;
  } cases[] = {
      {"L = 65", {{"length", 65}}},
      {"L = 0", {{"length", 0}}},
      {"wrong checksum", {{"checksum", 0x00}}},
      {"wrong sync", {{"sync_hex", "FFFFFF"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    json d = AcceptedDescription();
    // update merges the case's keys into the record and leaves its other keys as they are.
    d["header"]["records"][3].update(c.override);
    EXPECT_EQ(Read(d), 0);
    EXPECT_THAT(Codes(), ElementsAre(0x802u));
    EXPECT_EQ(Latest().intParams[0], 3);
    EXPECT_STREQ(Latest().descriptor, "d");
    EXPECT_STREQ(GetReadErrorText(), "Error occured Initialization for READ : 3");
    EXPECT_FALSE(XbiFileRead());
  }
}

TEST_F(ContainerTest, WrongMagicEndByteIsRefused) {
  json d = AcceptedDescription();
  d["header"]["magic_end"] = 0x1B;
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x802u));
}

// Dropping the type-17 record leaves the required library version at 9999 and refuses with 0x80A.
// The product info has already been filled by then.
TEST_F(ContainerTest, HeaderWithoutRecord17IsRefusedAfterProductInfoWasFilled) {
  json d = AcceptedDescription();
  d["header"]["records"].erase(1);
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x80Au));
  EXPECT_EQ(GetXbiHeaderInfo().required_library_version, 9999);
  EXPECT_STREQ(info_.productType, "R12X");
  EXPECT_STREQ(info_.version, "SVN: 4D2");
}

// The limit is 230: the xbitool test's value of 230 is accepted, while 231 here is refused.
TEST_F(ContainerTest, RequiredLibraryVersionAbove230IsRefused) {
  json d = AcceptedDescription();
  d["header"]["records"][1]["value"] = 231;
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x80Au));
}

// Types 3, 5 and 6 are accepted. Type 4 is refused with 0x807, but the file-read mark is still
// set. Every later read fails with 0x801 until ReleaseXbiContainer returns 1 and clears the mark.
TEST_F(ContainerTest, ProjectTypeOtherThan356IsRefusedAndKeepsTheMarkUntilRelease) {
  for (int type : {3, 5, 6}) {
    json d = AcceptedDescription();
    d["header"]["records"][6]["value"] = type;
    EXPECT_EQ(Read(d), 1) << type;
    ReleaseXbiContainer();
  }
  json d = AcceptedDescription();
  d["header"]["records"][6]["value"] = 4;
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x807u));
  EXPECT_TRUE(XbiFileRead());

  EXPECT_EQ(Read(AcceptedDescription()), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x801u));
  EXPECT_EQ(Read(AcceptedDescription()), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x801u));

  EXPECT_EQ(ReleaseXbiContainer(), 1);
  EXPECT_FALSE(XbiFileRead());
  EXPECT_EQ(Read(AcceptedDescription()), 1);
}

// The refusal leaves the first container in place, so the layout's total length is still the first
// buffer's size.
TEST_F(ContainerTest, SecondReadWithoutReleaseIsRefused) {
  ASSERT_EQ(Read(AcceptedDescription()), 1);
  std::vector<uint8_t> second = Build(AcceptedDescription());
  ProductInfo info{};
  EXPECT_EQ(ReadXbiContainer(&info, second.data(), static_cast<uint32_t>(second.size())), 0);
  EXPECT_EQ(Latest().code, 0x801u);
  // The first container is still the read one.
  EXPECT_EQ(GetHeapLayout().totalLength, size_);
}

// InitLibrary returning 0 leaves the library unstarted. The read then records 0x800 on every
// channel and sets no mark.
TEST_F(ContainerTest, LibraryNotStartedRefusesWith800) {
  ASSERT_EQ(InitLibrary(1, 28), 0);
  EXPECT_EQ(Read(AcceptedDescription()), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x800u));
  for (uint16_t channel = 0; channel < kChannelCount; ++channel) {
    EXPECT_EQ(GetLatestLibraryError(channel).code, 0x800u);
  }
  EXPECT_FALSE(XbiFileRead());
}

// Matches the opener's signature, so its address can be compared. It is never called here.
int fakeOpener(int*, uint16_t, int, uint32_t, ConnectProgressFn) { return 0; }

TEST_F(ContainerTest, UpdateModeOtherThan1IsRefusedElseTheManualOpenerIsInstalledAgain) {
  // A different opener is registered after InitLibrary installed its own:
  // only a read in update mode 1 installs it.
  RegisterBuiltinManualPortOpener(fakeOpener);
  // Mode 2 is refused with 0x808 and sets the mark, yet the manual opener stays as it was. Only
  // the mode-1 read after the release makes the registered fakeOpener the current one.
  SetUpdateMode(2);
  EXPECT_EQ(Read(AcceptedDescription()), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x808u));
  EXPECT_TRUE(XbiFileRead());
  EXPECT_NE(GetManualPortOpener(), &fakeOpener);
  ReleaseXbiContainer();

  SetUpdateMode(1);
  EXPECT_EQ(Read(AcceptedDescription()), 1);
  EXPECT_EQ(GetManualPortOpener(), &fakeOpener);
}

// A null container with a nonzero length is refused with 0x802.
TEST_F(ContainerTest, NullContainerIsRefused) {
  errorsBefore_ = GetLibraryErrorCount(0);
  ProductInfo info{};
  EXPECT_EQ(ReadXbiContainer(&info, nullptr, 100), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x802u));
}

// The four variants are: the full container, accepted; project type 4, refused after everything is
// built; a stray heap tail byte; and an extra type-81 record. After each one, both releases return
// 1 and leave the split list, the signature entries and the hash list empty. The final read shows
// the state is ready for a new container.
TEST_F(ContainerTest, ReleaseAfterEveryKindOfRefusalFreesOnceAndTwiceIsHarmless) {
  // Each container gets as far as its refusal, holding lists, buffers,
  // signature and hash storage; ASan's leak check and double-free detection
  // watch the releases.
  json full = AcceptedDescription();
  full["signature"] = {{"entries", {{{"key_id", 1}, {"length", 100}}}}};
  full["hash_area"] = {{"list_length", 90}};
  auto& records = full["header"]["records"];
  records.push_back({{"type", 86}});
  records.push_back({{"type", 48}, {"start", 0}, {"end", 10}});
  records.push_back({{"type", 83}, {"start", 0}, {"end", 1}, {"parameter", 2}, {"kind", 0}});
  records.push_back({{"type", 45}, {"data_hex", "0102"}});
  records.push_back({{"type", 20}, {"values", {1, 2, 3, 4}}});
  records.push_back({{"type", 34}, {"value", 100}});
  records.push_back({{"type", 32}, {"data_hex", "AABB"}});
  records.push_back({{"type", 80}, {"value", 2}});
  records.push_back({{"type", 81}, {"data_hex", "0102"}});

  json projectType4 = full;
  projectType4["header"]["records"][6]["value"] = 4;
  json badHeap = full;
  badHeap["heap"]["tail_hex"] = "00";
  json parseFailure = full;
  parseFailure["header"]["records"].push_back({{"type", 81}, {"data_hex", "03"}});

  for (const json& d : {full, projectType4, badHeap, parseFailure}) {
    // The result is not checked, because each variant stops at a different point.
    Read(d);
    EXPECT_EQ(ReleaseXbiContainer(), 1);
    EXPECT_EQ(ReleaseXbiContainer(), 1);
    EXPECT_EQ(GetXbiHeaderInfo().split_list, nullptr);
    EXPECT_EQ(GetSignatureEntryCount(), 0);
    EXPECT_EQ(GetHashList(), nullptr);
  }
  EXPECT_EQ(Read(full), 1);
}

}  // namespace
}  // namespace dlx::test
