// What the BFB session's information callback knows of the attempt it runs
// in: how the phone was reached and the voltage the session read. The
// session reads the voltage and the phone's software before its first
// command that changes the phone (the status record, the restart into the
// loader), and asks the callback in between: the battery rule and, for a phone
// that was never identified over AT, the product rule refuse there, so a
// refused phone is left exactly as it was.
#pragma once

#include <cstdint>

#include "doralex/types.h"
#include "host/phone_probe.h"

enum class PreparationRefusal {
  kNone,
  kBattery,  // a voltage was read, below the update's minimum
  kProduct,  // a phone found in BFB mode carries another product's software
};

// Starts an attempt on the worker's thread, before BfbPrepareUpdate.
void beginPreparation(ProbedMode mode);

// Where BfbPrepareUpdate is to write the voltage it reads; the session writes
// it before it calls the information callback.
uint16_t* preparationVoltage();

// The information callback's verdict on the attempt (it records the refusal).
// A voltage of 0 is no reading: a phone that cannot tell its voltage is not
// refused for it.
PreparationRefusal judgePreparation(uint16_t channel, const dlx::ProductInfo* phone, const dlx::ProductInfo* file);

// The verdict of the attempt's information callback; kNone when it accepted
// or was never asked.
PreparationRefusal preparationRefusal();
