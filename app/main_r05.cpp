// UpdateTool 0.99 (R05): language and agreement first, then the initialisation.
#include "app/program_main.h"
#include "host/product_variant.h"

int main(int argc, char** argv) { return programMain(argc, argv, kR05Variant); }
