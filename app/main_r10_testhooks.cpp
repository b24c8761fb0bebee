// The R10 program the whole-program tests run: UpdateTool with the test
// waits of app/timings_from_environment.h. Never packaged.
#include "app/program_main.h"
#include "app/timings_from_environment.h"
#include "host/host_timings.h"
#include "host/product_variant.h"

int main(int argc, char** argv) {
  setTimingOverrides(applyTimingsFromEnvironment);
  return programMain(argc, argv, kR10Variant);
}
