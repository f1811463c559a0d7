// These are the statuses the launcher ends with by itself. After a successful launch the status is
// the target's own, so these have to stay recognisable next to whatever the target returns.
#pragma once

namespace vorn {

// The target could not be located or started. Shells use 126 for "found but cannot be executed",
// so scripts that check for it already treat the launcher's failure as what it is.
inline constexpr int EXIT_LAUNCH_FAILED = 126;

// The launcher itself failed: it could not even report why the launch failed (standard error
// refused the failure line, the C library could not describe an error). 101 lies clear of the
// shell's 126, 127 and 128+signal and of the small statuses programs usually return, so a
// caller can tell a broken launcher from a failing target.
inline constexpr int EXIT_INTERNAL_FAILURE = 101;

}  // namespace vorn
