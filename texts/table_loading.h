// Loading a language table into the text lines, from given bytes (the core
// that loadLanguageTable runs on the compiled-in tables).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// Loads a table (UTF-16LE with byte-order mark, CR LF line ends) into the text
// lines, converted with the current code page; nullopt stands for a table that
// cannot be found. Returns false when the table is missing, memory is short
// (the error lines then show line 43 of the previous texts) or the conversion
// yields nothing; the previous texts stay in all three cases.
bool loadLanguageTableFrom(std::optional<std::span<const uint8_t>> table);

// Allocates the load's buffers (malloc unless replaced); returning nullptr
// takes the out-of-memory path. Tests replace it; nullptr restores malloc.
using TableBufferAllocator = void* (*)(size_t bytes);
void setTableBufferAllocator(TableBufferAllocator allocator);
