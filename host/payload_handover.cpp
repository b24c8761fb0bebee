#include "host/payload_handover.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "doralex/doralex.h"

bool copyContainerBlock(const uint8_t* loaded, size_t length, std::unique_ptr<uint8_t[]>* containerBlock) {
  if (containerBlock == nullptr) return false;
  // The library takes a 32-bit length; a longer container cannot be handed over.
  std::unique_ptr<uint8_t[]> copy(length <= UINT32_MAX ? new (std::nothrow) uint8_t[length] : nullptr);
  if (!copy) {
    // (unsigned long long: a long has 32 bits on Windows.)
    std::printf("\nCould not allocate %llu Bytes for XBI-File", static_cast<unsigned long long>(length));
    std::fflush(stdout);
    return false;
  }
  if (length > 0) std::memcpy(copy.get(), loaded, length);
  *containerBlock = std::move(copy);
  return true;
}

bool handOverPayload(std::unique_ptr<uint8_t[]> loaded, size_t length, dlx::ProductInfo* info,
                     std::unique_ptr<uint8_t[]>* containerBlock) {
  if (!copyContainerBlock(loaded.get(), length, containerBlock)) return false;
  loaded.reset();
  return dlx::ReadXbiContainer(info, containerBlock->get(), static_cast<uint32_t>(length)) == 1;
}
