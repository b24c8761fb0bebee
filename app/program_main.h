// The program both UpdateTool files run: each file's main names its variant.
#pragma once

struct ProductVariant;

int programMain(int argc, char** argv, const ProductVariant& variant);
