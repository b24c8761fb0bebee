// The BFB frame reader and the EEPROM answers on whatever the phone may send.
// The first input byte picks the reader and, for the timed receive, how many
// attempts it may make; the rest arrives on the line.
#include <cstdint>

#include "doralex/bfb/bfb_link.h"
#include "doralex/bfb/ees.h"
#include "fuzz_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzline::Line line;
  static const dlx::WHandle handle =
      line.ok() ? dlx::WComOpen(fuzzline::kPort, 57600) : dlx::kInvalidWHandle;
  if (handle == dlx::kInvalidWHandle || size < 3) return 0;
  const uint8_t choice = data[0];
  const uint8_t wanted = data[1];
  const uint8_t wantedFirst = data[2];
  line.feed(data + 3, size - 3);

  uint8_t type = 0, length = 0;
  uint8_t frameData[dlx::kBfbMaxData] = {};
  switch (choice % 5) {
    case 0:
      dlx::WComRead(handle, &type, &length, frameData);
      break;
    case 1:
      // Each attempt counts a millisecond against the port's time-out.
      dlx::WComSetTimeOut(handle, 1u + (choice >> 3) % 8);
      dlx::WComReceive(handle, wanted, wantedFirst, &type, &length, frameData);
      dlx::WComSetTimeOut(handle, 0);
      break;
    case 2: {
      uint16_t blockSize = 0;
      uint8_t mode = 0;
      uint8_t block[256] = {};
      dlx::EesReadBlock(handle, static_cast<uint16_t>(wanted << 8 | wantedFirst), &blockSize,
                        &mode, block, wanted);  // a capacity from the input, at most the array
      break;
    }
    case 3: {
      uint8_t record[dlx::kEesRecordSize] = {};
      dlx::EesReadRecord(handle, record);
      break;
    }
    default: {
      char text[201] = {};
      dlx::WComReadAnswer(handle, sizeof text, text);
      break;
    }
  }
  line.flush();
  return 0;
}
