// The launcher's own path, where the launch road could not read it: what a failed read reports.
#pragma once

#include <string_view>

#include "error.hpp"

namespace vorn {

inline constexpr std::string_view NO_PROC_MESSAGE =
    "no /proc/self/exe available. Is /proc mounted?";

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause.
Error own_path_error(int number);

}  // namespace vorn
