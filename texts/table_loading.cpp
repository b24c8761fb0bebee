#include "texts/table_loading.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "texts/code_page_conversion.h"
#include "texts/languages.h"
#include "texts/text_line_store.h"
#include "texts/text_reports.h"

namespace {

constexpr int kOutOfMemoryLine = 43;

std::atomic<TableBufferAllocator> bufferAllocator{nullptr};

struct FreeBuffer {
  void operator()(void* buffer) const { std::free(buffer); }
};
using Buffer = std::unique_ptr<char[], FreeBuffer>;

Buffer allocateBuffer(size_t bytes) {
  const TableBufferAllocator allocate = bufferAllocator.load();
  // A zero-byte request may legitimately give nullptr; one byte never means "no memory".
  const size_t size = bytes == 0 ? 1 : bytes;
  return Buffer(static_cast<char*>(allocate != nullptr ? allocate(size) : std::malloc(size)));
}

const char* conversionErrorTrace(ConversionError error) {
  switch (error) {
    case ConversionError::InsufficientBuffer:
      return "Error on convert WideChar to Multibyte - Insufficient Buffer Error-";
    case ConversionError::InvalidFlags:
      return "Error on convert WideChar to Multibyte - Invalid Flags Error-";
    case ConversionError::InvalidParameter:
    case ConversionError::None:
      break;
  }
  return "Error on convert WideChar to Multibyte - Invalid Parameter Error-";
}

// The previous texts stay; the error lines tell the user memory is short.
bool outOfMemory() {
  showTextErrorLines(textLine(kOutOfMemoryLine), "");
  textTraceLine("Error on loading Text(No memory for malloc).");
  return false;
}

// Line n is the text before the n-th CR LF; what follows the last CR LF (an
// unterminated last line, or an empty 80th line) is never used.
TextLines splitLines(std::string_view text) {
  TextLines lines;
  for (std::string& line : lines) {
    const size_t end = text.find("\r\n");
    if (end == std::string_view::npos) break;
    line.assign(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

bool loadConverted(std::span<const uint8_t> table) {
  const size_t size = table.size();
  Buffer wide = allocateBuffer(size);
  Buffer narrow = allocateBuffer(size);
  if (!wide || !narrow) return outOfMemory();

  if (size > 0) std::memcpy(wide.get(), table.data(), size);  // an empty table may have no data at all
  // The byte-order mark is converted with the rest and dropped afterwards: it
  // becomes the first character of the result.
  const int conversionCodePage = codePage();
  const ConversionResult converted =
      utf16ToCodePage(std::span(reinterpret_cast<const uint8_t*>(wide.get()), size), conversionCodePage,
                      std::span(narrow.get(), size));
  if (converted.length == 0) {
    textTraceLine(conversionErrorTrace(converted.error));
    return false;
  }
  const std::string_view text =
      std::string_view(narrow.get(), converted.length).substr(converted.firstCharacterLength);
  TextLines lines = splitLines(text);
  textTraceLine("Languagedata found");
  replaceTextLines(std::move(lines), conversionCodePage);
  return true;
}

}  // namespace

void setTableBufferAllocator(TableBufferAllocator allocator) { bufferAllocator.store(allocator); }

bool loadLanguageTableFrom(std::optional<std::span<const uint8_t>> table) {
  textTraceLine("Looking for languagedata");
  if (!table) return false;
  try {
    return loadConverted(*table);
  } catch (const std::bad_alloc&) {
    return outOfMemory();  // the texts themselves did not fit
  }
}

bool loadLanguageTable(int resource) {
  const LanguageRecord* language = languageByResource(resource);
  std::optional<std::span<const uint8_t>> table;
  if (language != nullptr) table = languageTableBytes(*language);
  return loadLanguageTableFrom(table);
}
