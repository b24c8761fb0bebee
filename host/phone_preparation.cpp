#include "host/phone_preparation.h"

#include <mutex>

#include "doralex/doralex.h"
#include "host/host_threads.h"
#include "host/shared_state.h"
#include "host/trace.h"

namespace {

struct Preparation {
  std::mutex mutex;
  ProbedMode mode = ProbedMode::kAtCommands;
  PreparationRefusal refusal = PreparationRefusal::kNone;
};

Preparation& preparation() {
  static Preparation* state = new Preparation;
  return *state;
}

// Written by the library through the pointer the worker hands it, read by the
// callback the library calls on the same thread.
uint16_t sessionVoltage = 0;

// Only the product rule counts here: dates and versions are the update's own
// questions, put to the owner later.
int refuseOtherProducts(uint16_t, const dlx::ProductInfo*, const dlx::ProductInfo*, int problem) {
  constexpr int kProductsDiffer = 1;
  return problem == kProductsDiffer ? 0 : 1;
}

}  // namespace

void beginPreparation(ProbedMode mode) {
  Preparation& p = preparation();
  std::lock_guard lock(p.mutex);
  p.mode = mode;
  p.refusal = PreparationRefusal::kNone;
  sessionVoltage = 0;
}

uint16_t* preparationVoltage() { return &sessionVoltage; }

PreparationRefusal judgePreparation(uint16_t channel, const dlx::ProductInfo* phone, const dlx::ProductInfo* file) {
  Preparation& p = preparation();
  std::lock_guard lock(p.mutex);
  const uint16_t voltage = sessionVoltage;
  if (voltage > 0 && voltage < kMinimumVoltageMv) {
    HOST_TRACE("Mobile Voltage %dmV is too low: the mobile is left as it is.\r\n", static_cast<int>(voltage));
    p.refusal = PreparationRefusal::kBattery;
  } else if (p.mode == ProbedMode::kBfb && phone != nullptr && file != nullptr &&
             dlx::CheckSoftwareConsistency(channel, portIndex.load(std::memory_order_relaxed), phone, file,
                                           refuseOtherProducts) != 1) {
    HOST_TRACE("The mobile in BFB mode is no product of this software: it is left as it is.\r\n");
    p.refusal = PreparationRefusal::kProduct;
  }
  return p.refusal;
}

PreparationRefusal preparationRefusal() {
  Preparation& p = preparation();
  std::lock_guard lock(p.mutex);
  return p.refusal;
}
