/*
 * Maps each host step constant to a fixed lowercase English name through a switch; each of the
 * thirteen listed steps has its own name, and every other value, unknown numbers included, gets
 * "other".
 */
#include "cli/step_names.h"

#include "host/shared_state.h"

const char* stepName(int step) {
  switch (step) {
    case StepInitialisation: return "initialisation";
    case StepLanguage: return "language";
    case StepConnect: return "connect";
    case StepLookingForMobile: return "search";
    case StepMobileFound: return "phone_found";
    case StepEraseFlash: return "erase";
    case StepTransferSW: return "transfer";
    case StepTestSW: return "test";
    case StepReady: return "ready";
    case StepNoMobileFound: return "no_phone";
    case StepManualStart: return "manual_start";
    case StepManualPreCheck: return "manual_pre_check";
    case StepManualOnOff: return "manual_on_off";
    default: return "other";
  }
}
