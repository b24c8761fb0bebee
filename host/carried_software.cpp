/*
 * Reads the software carried in the program file for --info. It starts the update library in
 * update mode and loads the payload with the compiled keys. It then hands the payload to the
 * library, which fills a product block, and releases the container before copying the fixed-width
 * fields into strings. Each failing stage returns its own result and leaves a reason in failure.
 */
#include "host/carried_software.h"

#include <cstring>
#include <memory>

#include "doralex/doralex.h"
#include "host/payload_handover.h"
#include "host/payload_keys.h"
#include "host/payload_loader.h"
#include "host/shared_state.h"

namespace {

template <size_t N>
std::string fieldText(const char (&chars)[N]) {
  return std::string(chars, strnlen(chars, N));
}

}  // namespace

CarriedSoftwareResult readCarriedSoftware(CarriedSoftware* software, std::string* failure) {
  if (dlx::InitLibrary(dlx::kInterfaceMajor, dlx::kInterfaceMinor) != 1) {
    *failure = "the update library could not be started";
    return CarriedSoftwareResult::kLibraryRefused;
  }
  dlx::SetUpdateMode(1);  // the container must be update software, as at start-up
  size_t length = 0;
  std::unique_ptr<uint8_t[]> loaded;
  if (!loadPayloadFile(programPath(), compiledPayloadKeys(), &length, &loaded, failure,
                       &software->payloadTimeStamp)) {
    while (!failure->empty() && (failure->back() == '\n' || failure->back() == '\r')) failure->pop_back();
    return CarriedSoftwareResult::kPayloadUnreadable;
  }
  dlx::ProductInfo info{};
  std::unique_ptr<uint8_t[]> block;
  if (!handOverPayload(std::move(loaded), length, &info, &block)) {
    *failure = "the update library did not accept the container";
    return CarriedSoftwareResult::kContainerRefused;
  }
  // info is a local struct filled by handOverPayload, so its fields are copied from that copy
  // after the container is released.
  dlx::ReleaseXbiContainer();
  software->productType = fieldText(info.productType);
  software->projectName = fieldText(info.projectName);
  software->version = fieldText(info.version);
  software->compileDate = fieldText(info.compileDate);
  software->compileTime = fieldText(info.compileTime);
  software->fileType = fieldText(info.fileType);
  return CarriedSoftwareResult::kRead;
}
