// UpdateTool 0.99 (R05): language and agreement first, then the initialisation.
// A demonstration variant the tests run; it is never packaged, and takes the
// test waits of app/timings_from_environment.h.
#include "app/program_main.h"
#include "app/timings_from_environment.h"
#include "host/host_timings.h"
#include "host/product_variant.h"

int main(int argc, char** argv) {
  setTimingOverrides(applyTimingsFromEnvironment);
  return programMain(argc, argv, kR05Variant);
}
