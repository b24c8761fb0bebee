// The language-table loader on arbitrary table bytes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "texts/table_loading.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A block of exactly the input's size, so reads past its end are seen.
  auto table = std::make_unique<uint8_t[]>(size);
  if (size > 0) std::memcpy(table.get(), data, size);
  loadLanguageTableFrom(std::span<const uint8_t>(table.get(), size));
  return 0;
}
