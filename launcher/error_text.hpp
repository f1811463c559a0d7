// error_text says what the launcher writes about an error value.
#pragma once

#include <string_view>

#include "decimal.hpp"
#include "error.hpp"
#include "error_description.hpp"
#include "road/failure_texts.hpp"

namespace vorn {

// Hands the text of `error` to `output` piece by piece: a fixed message as it is, an error
// number as its description, OS_ERROR_START, the number and OS_ERROR_END. Stops at the first piece
// `output` refuses and passes that failure up; an error number the C library cannot describe is the
// failure STRERROR_FAILURE, before any piece.
template <class Output>
Failure error_text(const Error& error, Output&& output) {
    if (const auto* simple = std::get_if<SimpleError>(&error)) {
        return output(simple->message);
    }
    const std::int32_t number = std::get_if<OsError>(&error)->number;
    const ErrorDescription description(number);
    // Always available with glibc (error_description.cpp).
    if (!description.available()) {            // GCOVR_EXCL_BR_LINE
        return SimpleError{STRERROR_FAILURE};  // GCOVR_EXCL_LINE
    }
    const Decimal decimal(number);
    for (std::string_view piece : {description.view(), std::string_view(OS_ERROR_START),
                                   decimal.view(), std::string_view(OS_ERROR_END)}) {
        // A Line, the launcher's one output, takes every piece; an output that refuses one ends
        // the text there.
        if (Failure failure = output(piece)) {  // GCOVR_EXCL_BR_LINE
            return failure;
        }
    }
    return std::nullopt;
}

}  // namespace vorn
