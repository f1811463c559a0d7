// Error values: how a failed step tells the main sequence what went wrong.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace vorn {

// An operating-system error number, exactly as errno held it.
struct OsError {
    std::int32_t number;
    friend bool operator==(const OsError&, const OsError&) = default;
};

// A fixed message, for a failure that has no error number of its own.
struct SimpleError {
    std::string_view message;
    // Runs only with a SimpleError on both sides; the one comparison of failures, EBADF's in
    // write_stderr, has an OsError on one.
    friend bool operator==(const SimpleError&, const SimpleError&) = default;  // GCOVR_EXCL_LINE
};

using Error = std::variant<OsError, SimpleError>;

// What a step that produces nothing returns: nothing on success, else the error to report.
using Failure = std::optional<Error>;

}  // namespace vorn
