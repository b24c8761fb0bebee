#pragma once

#include <span>

#include "doralex/doralex.h"
#include "doralex/error_codes.h"

namespace dlx {

// All rows of the error-code table.
std::span<const ErrorTextRow> ErrorTextTable();
// The descriptor letters a named error stores its values under.
const char* ErrorDescriptor(ErrorCode code);

}  // namespace dlx
