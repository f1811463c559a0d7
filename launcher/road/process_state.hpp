// The process state the launcher starts from and hands over: whatever state it was started in,
// the target gets descriptors 0, 1 and 2 open, and the launcher never dies of SIGPIPE while it
// reports a failure. Runs on the launch road, before or after the C library has started.
#pragma once

namespace vorn {

// Puts "/dev/null" on each of descriptors 0, 1 and 2 that is closed. Returns 0, or the errno of
// the repair that could not be made; the caller then aborts, without a word: there would be
// nowhere safe to write one.
int ensure_standard_descriptors();

// A failure line written to a pipe without a reader then fails with EPIPE, which the report can
// handle, instead of killing the launcher half way.
void ignore_sigpipe();

// The target gets SIGPIPE at its default action, as any program started from a shell expects,
// whatever the launcher inherited. Returns 0 or the errno of the failed call.
int hand_over();

}  // namespace vorn
