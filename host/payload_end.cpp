#include "host/payload_end.h"

#include <array>
#include <cstring>

#include "platform/file_access.h"

namespace {

// The PE layout (little-endian throughout): "MZ" at 0; the PE header's
// offset at 0x3C; "PE\0\0", the 20-byte file header (its optional header's
// size at 16), then the optional header, whose data directory follows 96
// (PE32) or 112 (PE32+) bytes of fields, after the number of its entries.
constexpr uint64_t kPeOffsetField = 0x3C;
constexpr size_t kFileHeaderBytes = 20;
constexpr size_t kOptionalHeaderSizeField = 16;
constexpr uint16_t kPe32 = 0x10B;
constexpr uint16_t kPe32Plus = 0x20B;
constexpr size_t kPe32Directory = 96;
constexpr size_t kPe32PlusDirectory = 112;
constexpr uint32_t kSecurityEntry = 4;  // the certificate table (a file offset, not an address)
constexpr size_t kEntryBytes = 8;
constexpr int64_t kLargestPadding = 7;
constexpr char kIdentifier[] = "QVX_UDT";
constexpr int64_t kIdentifierBytes = 7;

bool readAt(std::FILE* file, uint64_t offset, void* into, size_t bytes) {
  return platform::SeekFile(file, offset) && std::fread(into, 1, bytes, file) == bytes;
}

uint16_t little16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

uint32_t little32(const uint8_t* bytes) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

// The certificate table's start when the file is a PE image whose
// certificate table ends the file; 0 otherwise.
int64_t certificateTableStart(std::FILE* file, int64_t fileSize) {
  uint8_t dos[2];
  uint8_t peOffsetBytes[4];
  if (!readAt(file, 0, dos, sizeof dos) || std::memcmp(dos, "MZ", 2) != 0 ||
      !readAt(file, kPeOffsetField, peOffsetBytes, sizeof peOffsetBytes)) {
    return 0;
  }
  const uint64_t peOffset = little32(peOffsetBytes);
  uint8_t headers[4 + kFileHeaderBytes + kPe32PlusDirectory];
  if (!readAt(file, peOffset, headers, sizeof headers) || std::memcmp(headers, "PE\0\0", 4) != 0) return 0;
  const uint8_t* fileHeader = headers + 4;
  const uint8_t* optional = fileHeader + kFileHeaderBytes;
  const uint16_t optionalSize = little16(fileHeader + kOptionalHeaderSizeField);
  size_t directory = 0;
  switch (little16(optional)) {
    case kPe32: directory = kPe32Directory; break;
    case kPe32Plus: directory = kPe32PlusDirectory; break;
    default: return 0;
  }
  const uint32_t entries = little32(optional + directory - 4);
  const size_t entryOffset = directory + kSecurityEntry * kEntryBytes;
  if (entries <= kSecurityEntry || optionalSize < entryOffset + kEntryBytes) return 0;
  uint8_t entry[kEntryBytes];
  if (!readAt(file, peOffset + 4 + kFileHeaderBytes + entryOffset, entry, sizeof entry)) return 0;
  const int64_t start = little32(entry);
  const int64_t size = little32(entry + 4);
  if (start == 0 || size == 0 || start + size != fileSize) return 0;
  return start;
}

}  // namespace

int64_t payloadEnd(std::FILE* file, int64_t fileSize) {
  const int64_t table = certificateTableStart(file, fileSize);
  if (table < kIdentifierBytes + kLargestPadding) return fileSize;
  // The trailer's identifier right before the table, or before zero padding.
  std::array<char, kIdentifierBytes + kLargestPadding> before{};
  if (!readAt(file, static_cast<uint64_t>(table - static_cast<int64_t>(before.size())), before.data(),
              before.size())) {
    return table;
  }
  for (int64_t padding = 0; padding <= kLargestPadding; ++padding) {
    // Growing the padding by one takes in the byte before it: a zero, or no padding at all.
    if (padding > 0 && before[before.size() - static_cast<size_t>(padding)] != 0) break;
    const char* identifier = before.data() + kLargestPadding - padding;
    if (std::memcmp(identifier, kIdentifier, kIdentifierBytes) == 0) return table - padding;
  }
  return table;
}
