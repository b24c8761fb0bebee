// Whether a simulated phone's flash holds the software image a container
// description carries, at the address the description gives it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "phonesim/simulator.h"
#include "xbi_builder.h"

namespace testsupport {

// Reads the JSON description and obtains the image's bytes and address through DescribedHeapImage.
// The check fails if there are no bytes, if the flash ends before address + size, or if any byte
// differs. For example, an image of 0x200 bytes at 0x1000 needs at least 0x1200 bytes of flash and
// is compared from offset 0x1000 onward.
inline ::testing::AssertionResult FlashHoldsImageOf(const phonesim::Simulator& phone, const std::string& description) {
  std::ifstream in(description);
  const xbitool::DescribedImage image = xbitool::DescribedHeapImage(nlohmann::json::parse(in));
  if (image.bytes.empty()) return ::testing::AssertionFailure() << description << " describes no image";
  const phonesim::FlashImage flash = phone.Flash();
  if (flash.bytes().size() < image.address + image.bytes.size()) {
    return ::testing::AssertionFailure() << "the phone's flash ends at " << flash.bytes().size()
                                         << ", before the image's end at " << image.address + image.bytes.size();
  }
  if (!std::equal(image.bytes.begin(), image.bytes.end(), flash.bytes().begin() + image.address)) {
    return ::testing::AssertionFailure() << "the phone's flash differs from the image of " << description;
  }
  return ::testing::AssertionSuccess();
}

}  // namespace testsupport
