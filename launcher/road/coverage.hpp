// The coverage build's counters live in the process and are written out only at its exit, by
// the coverage runtime. Everything that ends the process image otherwise (an exec, an abort)
// flushes them first; an exec that fails starts them afresh, so that the exit adds only what
// came after. In every other build these are nothing at all.
#pragma once

#if defined(VORN_CLI_COVERAGE)
extern "C" void __gcov_dump();
extern "C" void __gcov_reset();
#endif

namespace vorn {

inline void flush_coverage() {
#if defined(VORN_CLI_COVERAGE)
    __gcov_dump();
#endif
}

inline void resume_coverage() {
#if defined(VORN_CLI_COVERAGE)
    __gcov_reset();
#endif
}

}  // namespace vorn
