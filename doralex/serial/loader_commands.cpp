// The flash loader's single commands: parameters in the loader's byte order,
// the command's log line, one frame.
#include "doralex/serial/loader_commands.h"

#include "doralex/frame/errors.h"
#include "doralex/frame/log.h"
#include "doralex/serial/block_framing.h"

namespace dlx {
namespace {

// Parameters of one command, filled in order.
class Params {
 public:
  // Appends one byte; the buffer holds at most 63 (kMaxBlockData - 1), which is the most
  // parameters SendFrame accepts, so a filled Params is never refused for its size.
  Params& u8(uint8_t value) {
    if (size_ < sizeof bytes_) bytes_[size_++] = value;
    return *this;
  }
  // Low byte first: 0x1234 goes out as 34 12.
  Params& le16(uint16_t value) { return u8(value & 0xFF).u8(value >> 8); }
  // Low half first, each half low byte first: 0x11223344 goes out as 44 33 22 11.
  Params& le32(uint32_t value) { return le16(value & 0xFFFF).le16(value >> 16); }
  // High byte first, unlike the other multi-byte helpers: 0x11223344 goes out as 11 22 33 44.
  Params& be32(uint32_t value) {
    return u8(value >> 24).u8((value >> 16) & 0xFF).u8((value >> 8) & 0xFF).u8(value & 0xFF);
  }
  // Returns SendFrame's result: 1 once the phone ACKs the frame, 0 when it is refused or all
  // attempts fail.
  int send(int port, uint8_t mi) const { return SendFrame(port, mi, size_, bytes_); }

 private:
  uint8_t bytes_[kMaxBlockData - 1] = {};
  uint8_t size_ = 0;
};

// The text is passed as the argument to "%s", so a '%' in it is printed as it stands.
void logCommand(int port, const char* line) { LogMessage(FindChannel(port), 1, kLogUpdate, "%s", line); }

}  // namespace

int SendEndOfTransmission(int port) {
  logCommand(port, "Sending End-Of-Transmission-Block\n");
  return Params().send(port, 0x04);
}

int RequestFlashSize(int port) {
  logCommand(port, "Requesting Flash-Size\n");
  return Params().send(port, 0x21);
}

int RequestFlashCode(int port, uint8_t selector) {
  logCommand(port, "Requesting Flash-Code\n");
  return Params().u8(selector).send(port, 0x32);
}

int RequestEraseBlocks(int port, uint32_t first, uint32_t last) {
  LogMessage(FindChannel(port), 1, kLogUpdate, "Requesting Erase-Blocks from %lX to %lX\n",
             static_cast<unsigned long>(first), static_cast<unsigned long>(last));
  // Eight parameter bytes, both addresses big-endian; EraseAreas waits for the 0x54 answer with
  // the block range.
  return Params().be32(first).be32(last).send(port, 0x53);
}

int EraseFlashBlock(int port, uint8_t block) {
  LogMessage(FindChannel(port), 1, kLogUpdate, "Erasing one Flash-Block %d\n", block);
  // The block number is sent twice; EraseBlocks then waits for 0x56.
  return Params().u8(block).u8(block).send(port, 0x55);
}

int EnableFlashWriteBlock(int port, uint16_t block) {
  LogMessage(FindChannel(port), 1, kLogUpdate, "Enable FlashWrite for Block %ld\n",
             static_cast<long>(block));
  return Params().le16(block).send(port, 0x57);
}

int EnableFlashWriteAll(int port) {
  logCommand(port, "Enable FlashWrite for whole Flash\n");
  return Params().send(port, 0x58);
}

int SendEraseNewConcept(int port) {
  logCommand(port, "Sending command to erase flash-area with new concept\n");
  return Params().send(port, 0x59);
}

int SendSignatureCommand(int port, const uint8_t* params, uint8_t count) {
  // The caller's bytes go out unchanged; more than 63 of them are refused by SendFrame.
  return SendFrame(port, 0x60, count, params);
}

int SendCompressionInfo(int port, uint16_t p1, uint8_t p3, uint8_t p4, uint16_t p5, uint16_t p6,
                        uint16_t p7) {
  logCommand(port, "Sending Compression-Info \n");
  // Ten parameter bytes in this order: p1 (2), p3, p4, p5 (2), p6 (2), p7 (2), the 16-bit ones
  // little-endian.
  return Params().le16(p1).u8(p3).u8(p4).le16(p5).le16(p6).le16(p7).send(port, 0x80);
}

int SendAdditionalInfoLength(int port, uint16_t total) {
  logCommand(port, "Sending additional info\n");
  // Announces the total length before the 0x95 chunks and the closing 0x96 that SendAdditionalInfo
  // sends.
  return Params().le16(total).send(port, 0x94);
}

int SendAdditionalInfoChunk(int port, const uint8_t* data, uint8_t count) {
  return SendFrame(port, 0x95, count, data);
}

int SendAdditionalInfoEnd(int port) { return Params().send(port, 0x96); }

int SendTransferSetup(int port, uint16_t value) { return Params().le16(value).send(port, 0xA0); }

int SendNewSplitInfo(int port, uint32_t start, uint32_t end, uint32_t parameter) {
  logCommand(port, "Sending New-Split-Info\n");
  // Twelve parameter bytes: start, end and parameter, each little-endian.
  return Params().le32(start).le32(end).le32(parameter).send(port, 0xB8);
}

int RequestSoftwareVersion(int port) {
  logCommand(port, "Requesting Mobile-SW-Version\n");
  return Params().send(port, 0xC2);
}

int SendSplitInfo(int port, uint32_t address, uint32_t address4) {
  logCommand(port, "Sending split-info\n");
  return Params().le32(address).le32(address4).send(port, 0xC8);
}

int SendLanguageGroupInfo(int port, const uint32_t values[4]) {
  logCommand(port, "Language-group-info\n");
  // Sixteen parameter bytes, values[0] first, each little-endian.
  return Params().le32(values[0]).le32(values[1]).le32(values[2]).le32(values[3]).send(port, 0xCE);
}

int SendBlockTimeOut(int port, uint8_t value) {
  LogMessage(FindChannel(port), 1, kLogUpdate, "Sending Block-Time-Out %d\n", value);
  return Params().u8(value).send(port, 0xD0);
}

int SendByteTimeOut(int port, uint8_t value) {
  LogMessage(FindChannel(port), 1, kLogUpdate, "Sending Byte-Time-Out %d\n", value);
  return Params().u8(value).send(port, 0xD2);
}

int SendSwitchOff(int port) {
  logCommand(port, "Sending Switch-Off-Message\n");
  return Params().send(port, 0xF0);
}

}  // namespace dlx
