// The coverage build's counters live in the process and are written out only at its exit, by
// the coverage runtime. Everything that ends the process image otherwise (an exec, an abort)
// writes them first, and so does every exit. In every other build these are nothing at all.
#pragma once

namespace vorn {

#if defined(VORN_CLI_COVERAGE)
// Before an exec: the counts so far are written and start again from zero, for the launcher
// goes on when the exec fails.
void flush_coverage();
// Before an exit or abort: the counts are written, and the exit writes nothing more.
void flush_coverage_at_end();
#else
inline void flush_coverage() {}
inline void flush_coverage_at_end() {}
#endif

}  // namespace vorn
