// The launcher's own path, where the launch road could not read it: what a failed read reports.
#pragma once

#include "error.hpp"

namespace vorn {

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause, NO_PROC_MESSAGE.
Error own_path_error(int number);

}  // namespace vorn
