// Heap data: the check that its blocks fill the heap exactly, and the skip of
// command frames at its head.
#include "container_fixture.h"
#include "doralex/container/heap_lib.h"
#include "doralex/frame/errors.h"

namespace dlx::test {
namespace {

using ::testing::ElementsAre;

// The accepted container's heap: blocks of 69, 69, 69 and 13 bytes.
constexpr uint32_t kLastBlock = 3 * 69;
// The heap is 69 + 69 + 69 + 13 = 220 bytes. The last block starts at 207.
constexpr uint32_t kHeapLength = kLastBlock + 13;

// Every case reads two errors in this order: 0x906, then 0x809. The 0x906 entry carries the offset
// where the blocks stop matching the heap's length. One byte short: the 13-byte block at 207 runs
// past the end, so 207 is reported. One byte long: the blocks end at 220, and the stray byte there
// is reported.
TEST_F(ContainerTest, HeapThatDoesNotEndWithABlockIsCorruptAtTheCrossingBlock) {
  struct Case {
    const char* name;
    int lengthChange;
    uint32_t location;
  } cases[] = {
      {"one byte short", -1, kLastBlock},
      {"one byte long", +1, kHeapLength},
      {"last block cut to its address", -10, kLastBlock},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = Build(AcceptedDescription());
    if (c.lengthChange > 0) {
      bytes.insert(bytes.end(), c.lengthChange, 0x00);
    } else {
      // lengthChange is negative here, so this drops the last |lengthChange| bytes. For -10, only
      // 3 bytes of the last block remain after 207.
      bytes.erase(bytes.end() + c.lengthChange, bytes.end());
    }
    EXPECT_EQ(Read(bytes), 0);
    EXPECT_THAT(Codes(), ElementsAre(0x906u, 0x809u));
    const LibraryErrorList& list = GetLibraryErrorList(0);
    // The 0x906 entry sits just before the latest one (0x809), at index count - 2.
    EXPECT_EQ(list.slots[list.count - 2].intParams[0], static_cast<int32_t>(c.location));
    EXPECT_EQ(Latest().intParams[0], 1);
    EXPECT_EQ(GetHeapErrorText(),
              "\nheap data corrupt at location " + std::to_string(c.location));
    // Releasing is needed because the next case's read would otherwise be refused as a second
    // read.
    ReleaseXbiContainer();
  }
}

TEST_F(ContainerTest, BadChecksumInTheMiddleIsReportedAtItsOwnBlock) {
  json d = AcceptedDescription();
  d["heap"]["blocks"] = {{{"address", 0x300000}, {"data_hex", "0102"}, {"checksum", 0x55}},
                         {{"address", 0x300002}, {"data_hex", "0304"}}};
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x906u, 0x809u));
  const LibraryErrorList& list = GetLibraryErrorList(0);
  EXPECT_EQ(list.slots[list.count - 2].intParams[0], static_cast<int32_t>(kHeapLength));
  // A refused heap leaves the transfer length at zero.
  EXPECT_EQ(GetTransferLength(), 0u);
}

// Without a "heap" key the heap is empty, so no block can start and the location reported is 0.
TEST_F(ContainerTest, EmptyHeapIsCorruptAtZero) {
  json d = AcceptedDescription();
  d.erase("heap");
  EXPECT_EQ(Read(d), 0);
  EXPECT_THAT(Codes(), ElementsAre(0x906u, 0x809u));
  EXPECT_EQ(GetLibraryErrorList(0).slots[GetLibraryErrorList(0).count - 2].intParams[0], 0);
}

// Each frame here takes its parameter bytes plus 6, giving 1 + 6 = 7 and 3 + 6 = 9, so 16 bytes
// come before the software. Until the skip they count in the transfer length, and the heap starts
// with a frame's 0xFF.
TEST_F(ContainerTest, CommandFramesAtTheHeadAreSkippedOnceAndForAll) {
  json d = AcceptedDescription();
  d["heap"]["command_frames"] = {{{"mi", 0x20}, {"params_hex", "01"}},         // 7 bytes
                                 {{"mi", 0x21}, {"params_hex", "020304"}}};  // 9 bytes
  ASSERT_EQ(Read(d), 1);
  const uint8_t* heap = GetHeapData();
  ASSERT_EQ(GetTransferLength(), kHeapLength + 16);
  EXPECT_EQ(heap[0], 0xFF);

  EXPECT_EQ(SkipCommandBlocks(), 1);
  EXPECT_EQ(GetTransferLength(), kHeapLength);
  EXPECT_EQ(GetHeapData(), heap + 16);
  EXPECT_EQ(GetHeapData()[0], 0x20);  // the software's first block, address 0x200000

  // A second skip finds software at the head, returns 1 and moves nothing, so the skip may be
  // called more than once.
  EXPECT_EQ(SkipCommandBlocks(), 1);
  EXPECT_EQ(GetTransferLength(), kHeapLength);
  EXPECT_EQ(GetHeapData(), heap + 16);
}

// The added block carries 2 data bytes plus 5 bytes of block overhead, 7 in all. Since the heap
// does not begin with a command frame, the skip leaves the pointer and the length as they were.
TEST_F(ContainerTest, CommandFramesAfterSoftwareBlocksStay) {
  json d = AcceptedDescription();
  d["heap"]["blocks"] = {{{"address", "0xFFFFFF"}, {"data_hex", "2001"}}};
  ASSERT_EQ(Read(d), 1);
  const uint8_t* heap = GetHeapData();
  EXPECT_EQ(SkipCommandBlocks(), 1);
  EXPECT_EQ(GetHeapData(), heap);
  EXPECT_EQ(GetTransferLength(), kHeapLength + 7);
}

// With nothing read yet, the data pointer is null, the skip returns 0 and the check returns 2.
TEST_F(ContainerTest, HeapOperationsBeforeAnyPreparation) {
  EXPECT_EQ(GetHeapData(), nullptr);
  EXPECT_EQ(SkipCommandBlocks(), 0);
  uint32_t transfer = 0;
  EXPECT_EQ(CheckHeapData(&transfer, nullptr), 2);
  EXPECT_FALSE(GetHeapLayout().prepared);
}

// A release does not reset the heap layout or the data pointer.
TEST_F(ContainerTest, HeapStaysPreparedAfterTheRelease) {
  ASSERT_EQ(Read(AcceptedDescription()), 1);
  ReleaseXbiContainer();
  EXPECT_TRUE(GetHeapLayout().prepared);
  EXPECT_NE(GetHeapData(), nullptr);
}

}  // namespace
}  // namespace dlx::test
