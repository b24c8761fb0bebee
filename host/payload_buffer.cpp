/*
 * Allocates the buffer for the payload's ciphertext and passes the platform a hint about large
 * pages for it.
 */
#include "host/payload_buffer.h"

#include <new>

#include "platform/large_buffer.h"

std::unique_ptr<uint8_t[]> allocatePayloadBuffer(size_t bytes) {
  // The nothrow form gives null instead of throwing, and the caller checks for that; the hint is
  // only given for a buffer that was actually allocated.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[bytes]);
  if (buffer) platform::AdviseLargePages(buffer.get(), bytes);
  return buffer;
}
