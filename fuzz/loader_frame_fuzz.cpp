// The loader line's receiver on whatever the phone may send. The first input
// byte picks the entry point (a value, a frame, or the wait for one message)
// and the MI waited for; the rest arrives on the line.
#include <cstdint>

#include "doralex/serial/wseril1.h"
#include "doralex/serial/wseril2.h"
#include "fuzz_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzzline::Line line;
  static const bool opened = line.ok() && dlx::ComOpen(fuzzline::kPort, 115200, 0) == 1;
  if (!opened || size < 2) return 0;
  const uint8_t choice = data[0];
  const uint8_t expectedMi = data[1];
  line.feed(data + 2, size - 2);

  dlx::LoaderFrame frame{};
  switch (choice % 3) {
    case 0: {
      uint8_t value = 0;
      // A value of FF opens a frame whose first FF is consumed already.
      if (dlx::ReceiveValue(fuzzline::kPort, &value, 1) == dlx::ReceiveOk && value == 0xFF) {
        dlx::ReceiveFrame(fuzzline::kPort, &frame, 2, 1);
      }
      break;
    }
    case 1:
      dlx::ReceiveFrame(fuzzline::kPort, &frame, 3, 1);
      break;
    default:
      dlx::WaitForMessage(fuzzline::kPort, &frame, expectedMi, 2);
      break;
  }
  line.flush();
  return 0;
}
