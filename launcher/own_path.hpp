// The launcher's own path when the launch road could not read it.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "error.hpp"

namespace vorn {

inline constexpr std::string_view NO_PROC_MESSAGE =
    "no /proc/self/exe available. Is /proc mounted?";

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause.
Error own_path_error(int number);

// A link text on the heap, with room for the target path to be written in its place.
struct HeapPath {
    std::unique_ptr<char[]> bytes;
    std::size_t size = 0;
};

// Reads the link "/proc/self/exe" from a buffer of `size` bytes, doubling it until the text
// fits: for a text too long for the road's own buffer.
Failure read_long_own_path(HeapPath& own, std::size_t size);

}  // namespace vorn
