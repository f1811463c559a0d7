// When the launch road cannot read the launcher's own path, own_path_error says what the failure
// line reports.
#pragma once

#include "error.hpp"

namespace vorn {

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause, NO_PROC_MESSAGE.
Error own_path_error(int number);

}  // namespace vorn
