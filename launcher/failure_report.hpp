// The launcher ends by itself through these reports: the failure line (status 126), an internal
// failure (status 101) and memory that cannot be had (SIGABRT). Each goes out in one write.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"

namespace vorn {

// Where in the source a failed step stands. As a default argument, `here()` names the caller.
struct SourcePlace {
    const char* file;
    unsigned line;
    static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

// Writes the failure line for `error` to standard error and exits with EXIT_LAUNCH_FAILED.
[[noreturn]] void report_launch_failure(Error error);

// Writes a diagnostic naming the failed step, then `message` followed by the text of `cause`
// if there is one, and exits with EXIT_INTERNAL_FAILURE.
[[noreturn]] void fail_internal(std::string_view message, Failure cause = std::nullopt,
                                SourcePlace where = SourcePlace::here());

// Says which allocation could not be met and aborts.
[[noreturn]] void report_out_of_memory(std::size_t size);

}  // namespace vorn
