// The message of every library error code, made from the named list in
// error_codes.h. Lookup is by code; the order of the rows carries no meaning.
// The alternate code names the user-level summary (0xF00..0xF07, 0xFFF) that
// the host shows in the user's language.
#include "doralex/frame/error_text_table.h"

#include <algorithm>

namespace dlx {
namespace {

constexpr ErrorTextRow kRows[] = {
#define DORALEX_ERROR_TEXT_ROW(name, code, alternate, descriptor, message) {code, alternate, message},
    DORALEX_ERROR_CODES(DORALEX_ERROR_TEXT_ROW)
#undef DORALEX_ERROR_TEXT_ROW
};

}  // namespace

std::span<const ErrorTextRow> ErrorTextTable() { return kRows; }

const char* ErrorDescriptor(ErrorCode code) {
  switch (code) {
#define DORALEX_ERROR_DESCRIPTOR(name, code, alternate, descriptor, message) \
  case ErrorCode::name:                                                      \
    return descriptor;
    DORALEX_ERROR_CODES(DORALEX_ERROR_DESCRIPTOR)
#undef DORALEX_ERROR_DESCRIPTOR
  }
  return "";
}

const ErrorTextRow* FindErrorText(uint32_t code) {
  const auto* it = std::find_if(std::begin(kRows), std::end(kRows),
                                [code](const ErrorTextRow& row) { return row.code == code; });
  return it == std::end(kRows) ? nullptr : it;
}

}  // namespace dlx
