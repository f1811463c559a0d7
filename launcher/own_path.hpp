// The launcher's own path when the launch road could not read it.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"
#include "path.hpp"

namespace vorn {

inline constexpr std::string_view NO_PROC_MESSAGE =
    "no /proc/self/exe available. Is /proc mounted?";

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause.
Error own_path_error(int number);

// Reads the link "/proc/self/exe" on the heap, from a buffer of `size` bytes, doubling it until
// the text fits, for a text too long for the road's buffer. `own` keeps room for the target
// path to be written in place.
Failure read_long_own_path(Path& own, std::size_t size);

}  // namespace vorn
