/*
 * Defines the two variant records and keeps a pointer to the active one, which starts at the first
 * record. setProductVariant swaps the pointer and switches the language tables to the variant's
 * set. The step functions order the start-up screens: with initialisation after the agreement, the
 * order is language, agreement, initialisation, connect; otherwise it is initialisation, language,
 * agreement, connect.
 */
#include "host/product_variant.h"

#include <atomic>

#include "host/shared_state.h"
#include "texts/languages.h"

const ProductVariant kR10Variant{
    .name = "R10",
    .version = "1.03",
    .windowTitle = "R10/R11/R12/R12X UpdateTool V. 1.03",
    .traceVersionLine = "R10/R11/R12/R12X UpdateTool Version Nr. 1.03\r\n",
    .initialisationAfterAgreement = false,
    .initialisationFailedCode = 0,
    .initialisationSucceededCode = 1,
    .backgroundPicture = 181,
    .logoAndModelPictures = true,
    .titleX = 302,
    .titleY = 165,
    .buttonColour = {34, 49, 116},
    .tableSet = LanguageTableSet::Full,
    .tableLineCount = 79,
    .traceSoftwareInformation = true,
    .traceEachProgressCall = false,
};

const ProductVariant kR05Variant{
    .name = "R05",
    .version = "0.99",
    .windowTitle = "R10/R11/R12/R12X UpdateTool V. 0.99",
    .traceVersionLine = "R10/R11/R12/R12X UpdateTool Version Nr. 0.99\r\n",
    .initialisationAfterAgreement = true,
    .initialisationFailedCode = 1,
    .initialisationSucceededCode = 2,
    .backgroundPicture = 182,
    .logoAndModelPictures = false,
    .titleX = 110,
    .titleY = 25,
    .buttonColour = {51, 152, 203},
    .tableSet = LanguageTableSet::Short,
    .tableLineCount = 73,
    .traceSoftwareInformation = false,
    .traceEachProgressCall = true,
};

namespace {
// Atomic, so a host thread always reads a whole pointer. The release store pairs with the acquire
// load, which makes the record's fields visible together with the pointer.
std::atomic<const ProductVariant*> current{&kR10Variant};
}  // namespace

const ProductVariant& productVariant() { return *current.load(std::memory_order_acquire); }

void setProductVariant(const ProductVariant& variant) {
  current.store(&variant, std::memory_order_release);
  // Done on every switch, so the language tables always have the line count that the chosen
  // variant's tableLineCount describes.
  setLanguageTableSet(variant.tableSet);
}

int firstStep() { return productVariant().initialisationAfterAgreement ? StepLanguage : StepInitialisation; }

int stepAfterAgreement() {
  return productVariant().initialisationAfterAgreement ? StepInitialisation : StepConnect;
}

int stepAfterInitialisation() {
  return productVariant().initialisationAfterAgreement ? StepConnect : StepLanguage;
}
