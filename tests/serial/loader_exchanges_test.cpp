// Composite flash-loader exchanges against a scripted phone.
#include "doralex/serial/loader_exchanges.h"

#include <cstring>

#include "doralex/doralex.h"
#include "doralex/serial/block_framing.h"
#include "doralex/serial/phone_errors.h"
#include "serial/loader_line.h"

namespace dlx::testing {
namespace {

// One block or command frame from the PC: header, then L data bytes and the
// checksum. Empty when nothing (complete) arrived.
Bytes ReadBlock(PtyPeer& phone, int timeoutMs = 2000) {
  // Both block frames and command frames carry a count in their fourth byte of what follows before
  // the checksum. A block with 64 data bytes therefore reads 4 + 65 = 69 bytes. A header shorter
  // than four bytes returns empty, which ends every phone loop here.
  Bytes head = phone.receive(4, timeoutMs);
  if (head.size() < 4) return {};
  // The rest is not checked for length, so a frame cut off on the line comes back as far as it
  // arrived.
  Bytes rest = phone.receive(head[3] + 1u, 500);
  head.insert(head.end(), rest.begin(), rest.end());
  return head;
}

// Opens kPort and provides the phone thread through LoaderLineTest, and adds nothing of its own.
class CompositeTest : public LoaderLineTest {};

// Used as the progress callback of TransmitBlocks. The context is the vector handed over with it,
// and each call appends the running count of bytes sent.
void RecordTransmitProgress(void* context, uint32_t bytesSent) {
  static_cast<std::vector<uint32_t>*>(context)->push_back(bytesSent);
}

// Builds a chain of blocks laid out as a 3-byte big-endian address, one length byte, the data
// bytes i + j (wrapping at 256), and an XOR checksum. Each block takes dataBytes + 5 bytes.
Bytes TransferImage(int blocks, int dataBytes) {
  Bytes image;
  for (int i = 0; i < blocks; ++i) {
    // Block i starts at i * dataBytes. With 138 blocks of 64, the last address is 137 * 64 = 8768,
    // which fits in the three address bytes.
    uint32_t address = static_cast<uint32_t>(i * dataBytes);
    Bytes block = {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                   static_cast<uint8_t>(address), static_cast<uint8_t>(dataBytes)};
    for (int j = 0; j < dataBytes; ++j) block.push_back(static_cast<uint8_t>(i + j));
    // The checksum covers the address, the length and the data, so the XOR over the whole block is
    // 0.
    uint8_t x = 0;
    for (uint8_t b : block) x ^= b;
    block.push_back(x);
    image.insert(image.end(), block.begin(), block.end());
  }
  return image;
}

TEST_F(CompositeTest, TransmitBlocksStreamsTheImageWithProgress) {
  const Bytes image = TransferImage(138, 64);  // 138 blocks of 69 bytes: 9522 bytes
  ASSERT_EQ(image.size(), 9522u);
  Bytes received;
  PlayPhone([&](PtyPeer& phone) {
    // Only the first block gets the 2000 ms wait. After that the loop ends once the PC stays
    // silent for 300 ms, and each block is acknowledged with kAck.
    for (Bytes block = ReadBlock(phone); !block.empty(); block = ReadBlock(phone, 300)) {
      received.insert(received.end(), block.begin(), block.end());
      phone.send({kAck});
    }
  });
  std::vector<uint32_t> progress;
  EXPECT_EQ(TransmitBlocks(kPort, image.data(), static_cast<uint32_t>(image.size()), 5000,
                           &progress, RecordTransmitProgress),
            1);
  WaitForPhone();
  EXPECT_EQ(received, image);
  // 4140 = 60 blocks of 69 bytes and 8280 = 120 blocks. The last report is the full 9522 bytes.
  EXPECT_EQ(progress, (std::vector<uint32_t>{4140, 8280, 9522}));
}

TEST_F(CompositeTest, TransmitBlocksStopsAtTheFirstRefusedBlock) {
  const Bytes image = TransferImage(3, 8);
  int blocks = 0;
  PlayPhone([&](PtyPeer& phone) {
    for (Bytes block = ReadBlock(phone); !block.empty(); block = ReadBlock(phone, 300)) {
      // blocks counts every frame received, so only the very first frame gets kAck and every
      // repeat gets kNak.
      phone.send({blocks == 0 ? kAck : kNak});
      ++blocks;
    }
  });
  std::vector<uint32_t> progress;
  EXPECT_EQ(TransmitBlocks(kPort, image.data(), static_cast<uint32_t>(image.size()), 1000,
                           &progress, RecordTransmitProgress),
            0);
  WaitForPhone();
  EXPECT_EQ(blocks, 6);  // the first, then the second five times; never the third
  // The single report is 13 = one block of 8 data bytes plus 5 framing bytes. The refused second
  // block adds nothing.
  EXPECT_EQ(progress, std::vector<uint32_t>{13});
  EXPECT_EQ(ErrorCodes().back(), 0x208u);
}

TEST_F(CompositeTest, TransmitBlocksRefusesABlockCutOffByTheImageEnd) {
  const Bytes whole = TransferImage(2, 8);
  // The image shrinks from 26 to 23 bytes, so the second block holds 10 of its 13 bytes.
  const Bytes image(whole.begin(), whole.end() - 3);  // the second block lacks its last bytes
  int blocks = 0;
  PlayPhone([&](PtyPeer& phone) {
    for (Bytes block = ReadBlock(phone); !block.empty(); block = ReadBlock(phone, 300)) {
      phone.send({kAck});
      ++blocks;
    }
  });
  // Both the progress context and the callback may be null.
  EXPECT_EQ(TransmitBlocks(kPort, image.data(), static_cast<uint32_t>(image.size()), 1000,
                           nullptr, nullptr),
            0);
  WaitForPhone();
  // Only the whole first block goes on the line. The cut-off one is refused with 0x909 before it
  // is sent.
  EXPECT_EQ(blocks, 1);
  EXPECT_EQ(ErrorCodes(), std::vector<uint32_t>{0x909});
}

// Records one erase-progress callback. The defaulted operator== lets whole vectors of calls be
// compared with EXPECT_EQ.
struct EraseCall {
  uint16_t channel, total, done;
  bool operator==(const EraseCall&) const = default;
};
// Global because RecordErase gets no context pointer. Later tests clear it before each use.
std::vector<EraseCall> eraseCalls;
void RecordErase(uint16_t channel, uint16_t total, uint16_t done) {
  eraseCalls.push_back({channel, total, done});
}

// With no areas, EraseAreas succeeds without a phone script: it empties blocks and sets total to
// 0. After that, two areas are asked about on the line.
TEST_F(CompositeTest, EraseAreasThenEraseBlocks) {
  std::vector<Range> blocks = {{9, 9}};
  uint16_t total = 99;
  EXPECT_EQ(EraseAreas(kPort, &blocks, {}, &total), 1);
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(total, 0);

  std::vector<Bytes> commands;
  PlayPhone([&](PtyPeer& phone) {
    // Each 0x54 answer carries a status byte 0x00 and the first and last block of an area: blocks
    // 3 to 5, then block 10 alone.
    const Bytes answers[] = {PhoneFrame(0x54, {0x00, 3, 5}), PhoneFrame(0x54, {0x00, 10, 10})};
    for (const Bytes& answer : answers) {
      commands.push_back(ReadBlock(phone));
      phone.send({kAck});
      phone.send(answer);
      // The PC acknowledges each answer with one byte. Reading it here keeps it from being taken
      // as the start of the next command.
      phone.receive(1, 500);  // the PC's ACK of the answer
    }
    // These are the 0x55 erase commands of EraseBlocks. Each gets kAck and an empty 0x56 answer.
    for (Bytes command = ReadBlock(phone); !command.empty(); command = ReadBlock(phone, 300)) {
      commands.push_back(command);
      phone.send({kAck});
      phone.send(PhoneFrame(0x56, {}));
      phone.receive(1, 500);
    }
  });
  const std::vector<Range> areas = {{0x00030000, 0x0005FFFF}, {0x000A0000, 0x000AFFFF}};
  ASSERT_EQ(EraseAreas(kPort, &blocks, areas, &total), 1);
  // 4 = (5 - 3 + 1) + (10 - 10 + 1) blocks.
  EXPECT_EQ(total, 4);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].first, 3u);
  EXPECT_EQ(blocks[0].last, 5u);
  EXPECT_EQ(blocks[1].first, 10u);
  EXPECT_EQ(blocks[1].last, 10u);

  // EraseBlocks sends one 0x55 command {n, n} per block, 3, 4, 5 and then 10. After each it
  // reports (channel 1, total 4, done) with done counting 1 to 4.
  EXPECT_EQ(EraseBlocks(kPort, blocks, 1, total, RecordErase), 1);
  WaitForPhone();
  // Each 0x53 command carries the area's start and end as 4-byte big-endian addresses, for example
  // 0x0005FFFF as 00 05 FF FF.
  const std::vector<Bytes> expected = {
      CommandFrame(0x53, {0x00, 0x03, 0x00, 0x00, 0x00, 0x05, 0xFF, 0xFF}),
      CommandFrame(0x53, {0x00, 0x0A, 0x00, 0x00, 0x00, 0x0A, 0xFF, 0xFF}),
      CommandFrame(0x55, {3, 3}),
      CommandFrame(0x55, {4, 4}),
      CommandFrame(0x55, {5, 5}),
      CommandFrame(0x55, {10, 10}),
  };
  EXPECT_EQ(commands, expected);
  EXPECT_EQ(eraseCalls, (std::vector<EraseCall>{{1, 4, 1}, {1, 4, 2}, {1, 4, 3}, {1, 4, 4}}));
  EXPECT_TRUE(ErrorCodes().empty());
}

TEST_F(CompositeTest, EraseAreasRefusals) {
  struct Case {
    const char* name;
    // Case fields: a status byte of 0xFF means the area cannot be erased, 0x07 is a status
    // EraseAreas does not know, and an empty answer means no answer at all. Each case expects its
    // own error number, its own codes and, for 0xFF, a text giving the area in hex.
    Bytes answer;  // empty: the phone never answers
    int errorNumber;
    std::vector<uint32_t> errors;
    const char* text;
  };
  const Case cases[] = {
      {"address not erasable", PhoneFrame(0x54, {0xFF, 0, 0}), 204, {0x302},
       "Wrong Erase-Adress, not possible from 10000h to 1FFFFh"},
      {"answer not recognised", PhoneFrame(0x54, {0x07, 0, 0}), 205, {0x304}, ""},
      {"no answer", {}, 203, {0x20D, 0x202, 0x305}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = ErrorCodes().size();
    PlayPhone([&](PtyPeer& phone) {
      ReadBlock(phone);
      phone.send({kAck});
      phone.send(c.answer);
    });
    std::vector<Range> blocks;
    uint16_t total = 0;
    EXPECT_EQ(EraseAreas(kPort, &blocks, {{0x10000, 0x1FFFF}}, &total), 0);
    WaitForPhone();
    peer.drain(20);
    EXPECT_TRUE(blocks.empty());
    EXPECT_EQ(GetErrorNumber(kPort), c.errorNumber);
    EXPECT_STREQ(GetAdditionalErrorText(kPort), c.text);
    std::vector<uint32_t> errors = ErrorCodes();
    // The error list keeps earlier cases' codes, so only the codes this case added are compared.
    errors.erase(errors.begin(), errors.begin() + static_cast<long>(before));
    EXPECT_EQ(errors, c.errors);
  }
  // The first case filed the first entry on channel 0. Its two integer parameters are the refused
  // area's first and last address.
  const LibraryErrorEntry& wrongAddress = GetLibraryErrorList(0).slots[0];
  EXPECT_EQ(wrongAddress.intParams[0], 0x10000);
  EXPECT_EQ(wrongAddress.intParams[1], 0x1FFFF);
}

TEST_F(CompositeTest, EraseBlocksFailures) {
  // A 0x18 frame from the phone is passed to MapPhoneError. The report 0x60 0x02 0x07 therefore
  // files 0x405 before EraseBlocks adds its own 0x300.
  RegisterHandler(0x18, MapPhoneError);
  struct Case {
    const char* name;
    std::function<void(PtyPeer&)> phone;
    int errorNumber;
    std::vector<uint32_t> errors;
  };
  const Case cases[] = {
      {"phone reports an erase error",
       [](PtyPeer& phone) {
         ReadBlock(phone);
         phone.send({kAck});
         phone.send(PhoneFrame(0x18, {0x60, 0x02, 0x07}));
       },
       200, {0x405, 0x300}},
      {"command not acknowledged",
       [](PtyPeer& phone) {
         // The PC sends the command five times before giving up with 0x208 and then 0x301.
         for (int i = 0; i < 5; ++i) {
           ReadBlock(phone);
           phone.send({kNak});
         }
       },
       201, {0x208, 0x301}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = ErrorCodes().size();
    PlayPhone(c.phone);
    eraseCalls.clear();
    // Erases blocks 7 to 8 on channel 0 with a total of 2. On failure no progress callback is
    // made.
    EXPECT_EQ(EraseBlocks(kPort, {{7, 8}}, 0, 2, RecordErase), 0);
    WaitForPhone();
    peer.drain(20);
    EXPECT_TRUE(eraseCalls.empty());
    EXPECT_EQ(GetErrorNumber(kPort), c.errorNumber);
    std::vector<uint32_t> errors = ErrorCodes();
    errors.erase(errors.begin(), errors.begin() + static_cast<long>(before));
    EXPECT_EQ(errors, c.errors);
  }
}

// EraseNewConcept sends 0x59 without parameters and reports each 0x5A frame {total, done} as
// progress on the given channel. The 0x5B byte decides the result: 0x01 gives 1 and 0xAA gives 0.
TEST_F(CompositeTest, EraseNewConcept) {
  struct Case {
    uint8_t answer;
    int result;
  };
  for (const Case c : {Case{0x01, 1}, Case{0xAA, 0}}) {
    SCOPED_TRACE(c.answer);
    eraseCalls.clear();
    Bytes command;
    PlayPhone([&](PtyPeer& phone) {
      command = ReadBlock(phone);
      phone.send({kAck});
      for (const Bytes& frame : {PhoneFrame(0x5A, {10, 1}), PhoneFrame(0x5A, {10, 5}),
                                 PhoneFrame(0x5B, {c.answer})}) {
        phone.send(frame);
        // The PC acknowledges every frame of the phone with one byte.
        phone.receive(1, 500);
      }
    });
    EXPECT_EQ(EraseNewConcept(kPort, 3, RecordErase), c.result);
    WaitForPhone();
    EXPECT_EQ(command, CommandFrame(0x59, {}));
    EXPECT_EQ(eraseCalls, (std::vector<EraseCall>{{3, 10, 1}, {3, 10, 5}}));
  }
  EXPECT_TRUE(ErrorCodes(0).empty());  // "not erased by the phone" is no error
  // Channel 3, which received the progress reports, gets no errors either.
  EXPECT_TRUE(ErrorCodes(3).empty());
}

// An answer shorter than its fields never takes them from the frame before
// it: progress reads the missing byte as 0, an erase range or an erase result
// that did not arrive is no answer.
TEST_F(CompositeTest, ShortAnswersReadNoStaleBytes) {
  PlayPhone([&](PtyPeer& phone) {
    // The second 0x54 answer holds only its status byte. The first area's range must not reappear
    // as the second's, and EraseAreas fails with 203 and leaves blocks empty.
    for (const Bytes& answer : {PhoneFrame(0x54, {0x00, 3, 5}), PhoneFrame(0x54, {0x00})}) {
      ReadBlock(phone);
      phone.send({kAck});
      phone.send(answer);
      phone.receive(1, 500);
    }
  });
  std::vector<Range> blocks;
  uint16_t total = 0;
  EXPECT_EQ(EraseAreas(kPort, &blocks, {{0x30000, 0x5FFFF}, {0xA0000, 0xAFFFF}}, &total), 0);
  WaitForPhone();
  EXPECT_TRUE(blocks.empty());
  EXPECT_EQ(GetErrorNumber(kPort), 203);
  EXPECT_EQ(ErrorCodes(), (std::vector<uint32_t>{0x202, 0x305}));

  PlayPhone([&](PtyPeer& phone) {
    ReadBlock(phone);
    phone.send({kAck});
    for (const Bytes& frame :
         {PhoneFrame(0x5A, {10, 5}), PhoneFrame(0x5A, {10}), PhoneFrame(0x5B, {})}) {
      phone.send(frame);
      phone.receive(1, 500);
    }
  });
  eraseCalls.clear();
  EXPECT_EQ(EraseNewConcept(kPort, 0, RecordErase), 0);
  WaitForPhone();
  EXPECT_EQ(eraseCalls, (std::vector<EraseCall>{{0, 10, 5}, {0, 10, 0}}));
  EXPECT_EQ(GetErrorNumber(kPort), 200);
  // The first two codes are left over from the EraseAreas half, and the last two were added by
  // EraseNewConcept.
  EXPECT_EQ(ErrorCodes(), (std::vector<uint32_t>{0x202, 0x305, 0x202, 0x300}));
}

TEST_F(CompositeTest, StartHashingOnlyAfterANegotiatedSignature) {
  // In every state but 4, StartHashing returns 1, leaves the state unchanged and writes nothing to
  // the line.
  for (int state : {0, 1, 2, 3, 5}) {
    SCOPED_TRACE(state);
    int value = state;
    EXPECT_EQ(StartHashing(kPort, &value), 1);
    EXPECT_EQ(value, state);
  }
  EXPECT_TRUE(peer.receive(1, 30).empty());

  Bytes command;
  PlayPhone([&](PtyPeer& phone) {
    command = ReadBlock(phone);
    phone.send({kAck});
  });
  int state = 4;
  // In state 4 it sends 0x60 {0x07} and, once the command is acknowledged, moves the state to 5.
  EXPECT_EQ(StartHashing(kPort, &state), 1);
  WaitForPhone();
  EXPECT_EQ(state, 5);
  EXPECT_EQ(command, CommandFrame(0x60, {0x07}));
}

TEST_F(CompositeTest, AdditionalInformationGoesOutInChunks) {
  Bytes info(130);
  // i * 3 wraps at 256, so every chunk carries different bytes.
  for (std::size_t i = 0; i < info.size(); ++i) info[i] = static_cast<uint8_t>(i * 3);
  struct Case {
    Bytes data;
    std::vector<Bytes> frames;
  };
  // 0x94 announces the length low byte first (130 = 0x82 0x00). 0x95 frames then carry at most 62
  // bytes each (62 + 62 + 6), and an empty 0x96 closes the sequence. Empty data sends only 0x94
  // {0, 0} and 0x96.
  const Case cases[] = {
      {info,
       {CommandFrame(0x94, {0x82, 0x00}), CommandFrame(0x95, Bytes(info.begin(), info.begin() + 62)),
        CommandFrame(0x95, Bytes(info.begin() + 62, info.begin() + 124)),
        CommandFrame(0x95, Bytes(info.begin() + 124, info.end())), CommandFrame(0x96, {})}},
      {{}, {CommandFrame(0x94, {0x00, 0x00}), CommandFrame(0x96, {})}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data.size());
    std::vector<Bytes> frames;
    PlayPhone([&](PtyPeer& phone) {
      for (Bytes frame = ReadBlock(phone); !frame.empty(); frame = ReadBlock(phone, 300)) {
        frames.push_back(frame);
        phone.send({kAck});
      }
    });
    EXPECT_EQ(SendAdditionalInfo(kPort, c.data.data(), static_cast<uint16_t>(c.data.size())), 1);
    WaitForPhone();
    EXPECT_EQ(frames, c.frames);
  }
}

}  // namespace
}  // namespace dlx::testing
