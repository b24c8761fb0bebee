// The language table files compiled into the program (generated at build
// time from resources/lang/: each *.txt there becomes one entry).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

struct EmbeddedTable {
  const char* fileName;  // "English.txt"
  const uint8_t* data;   // the file's bytes as they stand
  size_t size;
};

// The tables as translated (79 lines each).
std::span<const EmbeddedTable> embeddedTables();
// R05's tables (73 lines each), derived from the same files at build time.
std::span<const EmbeddedTable> shortEmbeddedTables();
// The set the running program's variant uses.
std::span<const EmbeddedTable> variantTables();
