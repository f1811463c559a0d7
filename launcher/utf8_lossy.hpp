// The C library's descriptions are passed on as well-formed UTF-8, whatever the locale's
// tables hold.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn {

// Copies `bytes` to `out` as well-formed UTF-8, with one U+FFFD for each maximal ill-formed
// subsequence. `out` must have room for 3 * bytes.size(); returns how much of it was used.
std::size_t convert_utf8_lossy(std::string_view bytes, char* out);

}  // namespace vorn
