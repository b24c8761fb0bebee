/*
 * Turns the update library's and the worker's progress reports into shared atomic values, trace
 * output and the two completion flags. The erase and transfer callbacks spot the first report of
 * their phase by comparing UpdateStep with their own step, then set progressPhase and enter the
 * step, which also requests a repaint. progressPhase numbers the phases: 1 for a transfer when no
 * phase has run yet, 2 and up for erase runs, and 7 for a transfer after an earlier phase. The
 * product variant chooses between a line per report and a dot per report.
 */
#include "host/callbacks.h"

#include <cstring>
#include <string>

#include "host/phone_change.h"
#include "host/phone_preparation.h"
#include "host/phone_software.h"
#include "host/product_variant.h"
#include "host/shared_state.h"
#include "host/trace.h"
#include "texts/text_lines.h"

namespace {

// A fixed-width field of a product block as a terminated text.
template <size_t N>
std::string field(const char (&chars)[N]) {
  // strnlen stops at N, so a field that fills all N chars without a terminator still yields N
  // chars and is never read past its end.
  return std::string(chars, strnlen(chars, N));
}

// The step is stored before the release store of repaintRequested, so a thread that reads the flag
// with acquire also sees the new step.
void enterStep(int step) {
  UpdateStep.store(step, std::memory_order_relaxed);
  repaintRequested.store(true, std::memory_order_release);
}

// True only when every byte is 0xFF. onConsistencyProblem accepts a product-type mismatch in
// manual mode only on such a phone.
bool isErasedProductType(const dlx::ProductInfo& info) {
  for (char c : info.productType) {
    if (static_cast<unsigned char>(c) != 0xFF) return false;
  }
  return true;
}

void traceProductBlock(const dlx::ProductInfo& info) {
  HOST_TRACE("Comment about Split Entity: %s\r\n", field(info.splitName).c_str());
  HOST_TRACE("Compile Date: %s\r\n", field(info.compileDate).c_str());
  HOST_TRACE("Compile Time: %s\r\n", field(info.compileTime).c_str());
  HOST_TRACE("New Split Identifier: %s\r\n", field(info.splitMode).c_str());
  HOST_TRACE("Product SVN: %s\r\n", field(info.version).c_str());
  HOST_TRACE("Product Type: %s\r\n", field(info.productType).c_str());
  HOST_TRACE("Project Name: %s\r\n", field(info.projectName).c_str());
  HOST_TRACE("SW Type: %s\r\n\r\n", field(info.fileType).c_str());
}

// R05 traces a line per report where R10 traces a dot, and an end line where
// R10 ends the dots with a line end.
bool lineEachCall() { return productVariant().traceEachProgressCall; }

}  // namespace

void onConnectProgress(uint16_t, int total, int done) {
  // With total 1, a single report prints the heading, one dot and the line end.
  if (done == 1) HOST_TRACE("Connecting to Mobile\r\n");
  HOST_TRACE(".");
  if (done == total) HOST_TRACE("\r\n");
}

void onLoaderStart(uint16_t, uint32_t) { HOST_TRACE("Start Transmitting Update-SW"); }

void onLoaderProgress(uint16_t, uint32_t) { HOST_TRACE("."); }

void onFlashCode(uint16_t, uint16_t code, const char* text) {
  // A null text becomes an empty description, so neither the shared text nor the trace is given a
  // null pointer.
  const std::string description = text != nullptr ? text : "";
  flashCode.store(code, std::memory_order_relaxed);
  setFlashCodeText(description);
  HOST_TRACE("Flash-Code %04X %s\r\n\r\n", code, description.c_str());
}

void onEraseProgress(uint16_t, uint16_t total, uint16_t done) {
  eraseTotal.store(total, std::memory_order_relaxed);
  eraseDone.store(done, std::memory_order_relaxed);
  // The first erase report sets phase 2, so the first header reads "Erase Sector 1" (phase minus
  // one).
  if (UpdateStep.load(std::memory_order_relaxed) != StepEraseFlash) {
    progressPhase.store(2, std::memory_order_relaxed);
    enterStep(StepEraseFlash);
    HOST_TRACE("\r\nErasing Flashblocks\r\n");
    HOST_TRACE("Erase Sector %d", progressPhase.load(std::memory_order_relaxed) - 1);
    if (lineEachCall()) HOST_TRACE("\r\n");
  }
  // A finished run armed this flag, so the next report opens the next sector. For example, phase 2
  // becomes 3 and the trace prints "Erase Sector 2".
  if (eraseRunFinished.load(std::memory_order_relaxed)) {
    progressPhase.fetch_add(1, std::memory_order_relaxed);
    eraseRunFinished.store(false, std::memory_order_relaxed);
    HOST_TRACE("Erase Sector %d", progressPhase.load(std::memory_order_relaxed) - 1);
    if (lineEachCall()) HOST_TRACE("\r\n");
  }
  if (lineEachCall()) {
    HOST_TRACE("EraseProgress %d from %d\r\n", done, total);
  } else {
    HOST_TRACE(".");
  }
  if (done == total) {
    if (lineEachCall()) {
      HOST_TRACE("End Erase Sector %d\r\n", progressPhase.load(std::memory_order_relaxed) - 1);
    } else {
      HOST_TRACE("\r\n");
    }
    // Only runs that end at phases 2 to 5 arm a new header. Once the phase reaches 6, later
    // reports get no "Erase Sector" line, so headers go up to sector 5.
    if (progressPhase.load(std::memory_order_relaxed) < 6) {
      eraseRunFinished.store(true, std::memory_order_relaxed);
    }
    repaintRequested.store(true, std::memory_order_release);
  }
}

void onTransferStart(uint16_t, uint32_t total) { transferTotal.store(total, std::memory_order_relaxed); }

void onTransferProgress(uint16_t, uint32_t sent) {
  transferDone.store(sent, std::memory_order_relaxed);
  if (UpdateStep.load(std::memory_order_relaxed) != StepTransferSW) {
    // A phase of 0 means nothing ran before, which gives 1. After erase phases 2 to 6, or any
    // other value, the transfer is phase 7.
    progressPhase.store(progressPhase.load(std::memory_order_relaxed) == 0 ? 1 : 7,
                        std::memory_order_relaxed);
    enterStep(StepTransferSW);
    HOST_TRACE("Transferring new Mobile-SW\r\n");
  }
  const uint32_t total = transferTotal.load(std::memory_order_relaxed);
  if (lineEachCall()) {
    HOST_TRACE("TransmissionProgress %u from %u\r\n", sent, total);
  } else {
    HOST_TRACE(".");
  }
  // The last report moves to StepTestSW, and enterStep also requests a repaint.
  if (sent == total) {
    enterStep(StepTestSW);
    HOST_TRACE("%s", lineEachCall() ? "End Transmission\r\n" : "\r\n");
  }
}

void onUpdateSuccess(uint16_t) {
  progressPercent.store(99.0f, std::memory_order_relaxed);
  HOST_TRACE("Update was successful.\r\n");
  // The flag is stored last with release, so a reader that acquires updateSucceeded also sees
  // progressPercent at 99.
  updateSucceeded.store(true, std::memory_order_release);
}

void onUpdateError(uint16_t) {
  HOST_TRACE("update error occurred.\r\n");
  setErrorLine1("unknown update error occured");
  // The error line is set before the release store, so a reader that acquires updateFailed finds
  // the text already in place.
  updateFailed.store(true, std::memory_order_release);
}

int onConsistencyProblem(uint16_t, const dlx::ProductInfo* phone, const dlx::ProductInfo* file,
                         int problemType) {
  consistencyProblemType.store(static_cast<uint16_t>(problemType), std::memory_order_relaxed);
  // The problem type is stored even when a block is missing; the answer is then 0.
  if (phone == nullptr || file == nullptr) return 0;
  switch (problemType) {
    case 1:
      HOST_TRACE("You are trying to update a SW for a %s into a %s\r\n", field(file->productType).c_str(),
            field(phone->productType).c_str());
      // This is the only path that answers 1. It needs manual mode and a phone whose product type
      // is all 0xFF. Every other case, and the default, answers 0.
      return manualMode.load(std::memory_order_relaxed) && isErasedProductType(*phone) ? 1 : 0;
    case 2:
      HOST_TRACE("You are trying to update a SW Version %s into a Mobile with %s\r\n",
            field(file->version).c_str(), field(phone->version).c_str());
      return 0;
    case 4:
      HOST_TRACE("You are trying to update a SW with Date %s into a Mobile with %s\r\n",
            field(file->compileDate).c_str(), field(phone->compileDate).c_str());
      return 0;
    case 6:
      HOST_TRACE("You are trying to update a SW Version %s with Date %s into a Mobile with Version %s Date %s\r\n",
            field(file->version).c_str(), field(file->compileDate).c_str(), field(phone->version).c_str(),
            field(phone->compileDate).c_str());
      return 0;
    default:
      HOST_TRACE("Default Consistence Problem :\r\nSW Type %s with Version %s; Mobile Type %s with Version %s\r\n",
            field(file->productType).c_str(), field(file->version).c_str(),
            field(phone->productType).c_str(), field(phone->version).c_str());
      return 0;
  }
}

void onBfbProgress(uint16_t, int total, int step) {
  // The dot variant traces nothing for BFB progress.
  if (!lineEachCall()) return;
  HOST_TRACE("BootStrapProgress %d at %d\r\n", step, total);
  if (step == total) HOST_TRACE("End BootStrap\r\n");
}

void onTestProgress(uint16_t, int total, int step) {
  if (step == 1) HOST_TRACE("Testing new Mobile-SW\r\n");
  if (lineEachCall()) {
    HOST_TRACE("CheckProgress %d from %d\r\n", step, total);
  } else {
    HOST_TRACE(".");
  }
  if (step == total) HOST_TRACE("%s", lineEachCall() ? "End Check\r\n" : "\r\n");
}

void noteSoftwareInfo(const dlx::ProductInfo* phone, const dlx::ProductInfo* file) {
  // The run's record is kept only when both blocks are given. When tracing, both headings are
  // written even if a block is null.
  if (phone != nullptr && file != nullptr) recordPhoneSoftware(*phone, *file);
  if (traceEnabled()) {
    HOST_TRACE("\r\nInformation about Mobile Software:\r\n");
    if (phone != nullptr) traceProductBlock(*phone);
    HOST_TRACE("Information about Software File:\r\n");
    if (file != nullptr) traceProductBlock(*file);
  }
}

int onSoftwareInfo(uint16_t channel, const dlx::ProductInfo* phone, const dlx::ProductInfo* file) {
  noteSoftwareInfo(phone, file);
  // A low battery, or a phone in BFB mode that is another product, is refused
  // before anything of it changes.
  if (judgePreparation(channel, phone, file) != PreparationRefusal::kNone) return 0;
  // What follows in the session changes the phone (its status record, the
  // restart into the loader): the span begins here, unless the program is
  // already ending on a signal, when the phone is left as it is.
  return beginPhoneChange() ? 1 : 0;
}

// Aggregate initialisation fills the members in declaration order, so swapping two entries of the
// same signature would compile and misroute reports.
dlx::UpdateCallbacks hostUpdateCallbacks() {
  return {onConnectProgress, onLoaderStart,  onLoaderProgress,   onFlashCode,      onEraseProgress,
          onTransferStart,   onTransferProgress, onUpdateSuccess, onUpdateError, onConsistencyProblem};
}
