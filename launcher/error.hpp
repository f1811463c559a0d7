// Error values tell the main sequence what went wrong in a failed step.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

namespace vorn {

// OsError holds an operating-system error number exactly as errno held it.
struct OsError {
    std::int32_t number;
    friend bool operator==(const OsError&, const OsError&) = default;
};

// SimpleError holds a fixed message, for a failure that has no error number of its own.
struct SimpleError {
    std::string_view message;
    // The variant's comparison needs it, but the launcher's one comparison of failures, EBADF's
    // in write_stderr, always has an OsError on one side, so this never runs.
    friend bool operator==(const SimpleError&, const SimpleError&) = default;  // GCOVR_EXCL_LINE
};

using Error = std::variant<OsError, SimpleError>;

// A step that produces nothing returns a Failure: nothing on success, else the error to report.
using Failure = std::optional<Error>;

}  // namespace vorn
