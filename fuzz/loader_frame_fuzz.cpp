// The loader line's receiver on whatever the phone may send. The first input
// byte picks the entry point (a value, a frame, or the wait for one message)
// and the caller's time-out, the second the MI waited for; the rest arrives on
// the line. A time-out of 0 costs nothing when the input ends early, but it
// also ends the skipping of stray bytes before a frame at once; 1 ms lets the
// receiver skip them.
#include <cstdint>

#include "doralex/serial/block_framing.h"
#include "doralex/serial/port_layer.h"
#include "fuzz_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzline::Line line;
  static const bool opened = line.ok() && dlx::ComOpen(fuzzline::kPort, 115200, 0) == 1;
  if (!opened || size < 2) return 0;
  const uint8_t choice = data[0];
  const uint8_t expectedMi = data[1];
  const uint32_t timeoutMs = (choice >> 2) & 1;
  line.feed(data + 2, size - 2);

  dlx::LoaderFrame frame{};
  switch (choice % 3) {
    case 0: {
      uint8_t value = 0;
      // A value of FF opens a frame whose first FF is consumed already.
      if (dlx::ReceiveValue(fuzzline::kPort, &value, timeoutMs) == dlx::ReceiveOk &&
          value == 0xFF) {
        dlx::ReceiveFrame(fuzzline::kPort, &frame, 2, timeoutMs);
      }
      break;
    }
    case 1:
      dlx::ReceiveFrame(fuzzline::kPort, &frame, 3, timeoutMs);
      break;
    default:
      // The whole wait ends at its time-out, so it needs at least 1 ms to read at all.
      dlx::WaitForMessage(fuzzline::kPort, &frame, expectedMi, timeoutMs + 1);
      break;
  }
  line.flush();
  return 0;
}
