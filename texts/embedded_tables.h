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

std::span<const EmbeddedTable> embeddedTables();
