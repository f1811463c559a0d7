// When the launch road cannot read the launcher's own path, own_path_error says what the failure
// line reports; once it has read it, own_path_read gives it back for the stack trace.
#pragma once

#include <string_view>

#include "error.hpp"
#include "road/launch_road.hpp"

namespace vorn {

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause, NO_PROC_MESSAGE.
Error own_path_error(int number);

// Returns the own path that the road read, put back in place of the target path that overwrote
// it, or an empty view when the road has not read it whole. Only what ends the process calls it:
// the target path is gone afterwards. It allocates nothing, since memory may be what ran out.
std::string_view own_path_read(RoadRecord& record);

}  // namespace vorn
