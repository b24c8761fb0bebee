// The container reader on arbitrary bytes: read, then release, in a block of
// exactly the input's size so that any read past its end is seen.
#include <cstdint>
#include <cstring>
#include <memory>

#include "doralex/doralex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    dlx::InitLibrary(dlx::kInterfaceMajor, dlx::kInterfaceMinor);
    dlx::SetUpdateMode(1);
    return true;
  }();
  (void)started;
  auto buffer = std::make_unique<uint8_t[]>(size);
  if (size > 0) std::memcpy(buffer.get(), data, size);
  dlx::ProductInfo info{};
  dlx::ReadXbiContainer(&info, buffer.get(), static_cast<uint32_t>(size));
  dlx::ReleaseXbiContainer();
  return 0;
}
