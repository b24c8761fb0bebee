// UpdateTool 1.03 (R10): initialises at start, then language and agreement.
#include "app/program_main.h"
#include "host/product_variant.h"

int main(int argc, char** argv) { return programMain(argc, argv, kR10Variant); }
