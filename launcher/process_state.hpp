// The process state the launcher starts from and hands over: whatever state it was started in,
// the target gets descriptors 0, 1 and 2 open, and the launcher never dies of SIGPIPE while it
// reports a failure.
#pragma once

namespace vorn {

// Runs first of all: makes the standard descriptors valid, then ignores SIGPIPE for the rest of
// the launcher's run. Aborts when a closed standard descriptor cannot be reopened.
void initialize_process();

// Puts "/dev/null" on each of descriptors 0, 1 and 2 that is closed. Aborts, without a word,
// when that cannot be done: there would be nowhere safe to write one.
void ensure_standard_descriptors();

}  // namespace vorn
