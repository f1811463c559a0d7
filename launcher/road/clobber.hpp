// The register test build (VORN_CLI_CLOBBER_REGISTERS, never shipped): on its way back to the
// entry stub the early start changes every register that the ABI lets a called function change,
// and the flags it may leave changed, as a road built by any compiler may. A stub that keeps the
// stack pointer or a register for the C library's start anywhere but in a register that the
// call preserves then hands `_start` a wrong value, and the tests of the failure paths see it.
// In every other build ClobberOnReturn is empty and changes no instruction.
#pragma once

// Each architecture's registers are in arch/ROAD/clobber.hpp, beside its entry stub; the build
// names the one of its row of cmake/Architectures.cmake.
#if defined(VORN_CLI_CLOBBER_REGISTERS)
#if !defined(VORN_ROAD_CLOBBER)
#error "no register clobber for this architecture: the register test build needs the early start"
#endif
#include VORN_ROAD_CLOBBER
#endif

namespace vorn {

// Held by the function that the entry stub calls: it clobbers the registers at every return.
struct ClobberOnReturn {
#if defined(VORN_CLI_CLOBBER_REGISTERS)
    ~ClobberOnReturn() {
        arch::clobber_caller_saved();
    }
#endif
};

}  // namespace vorn
