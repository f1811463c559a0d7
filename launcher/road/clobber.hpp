// The register test build (VORN_CLI_CLOBBER_REGISTERS, never shipped): on its way back to the
// entry stub the early start changes every register that the ABI lets a called function change,
// and the flags it may leave changed, as a road built by any compiler may. A stub that keeps the
// stack pointer or a register for the C library's start anywhere but in a register that the
// call preserves then hands `_start` a wrong value, and the tests of the failure paths see it.
// In every other build ClobberOnReturn is empty and changes no instruction.
#pragma once

#if defined(VORN_CLI_CLOBBER_REGISTERS)
#if defined(__x86_64__)
#include "arch/clobber_x86_64.hpp"
#elif defined(__aarch64__)
#include "arch/clobber_aarch64.hpp"
#elif defined(__arm__)
#include "arch/clobber_arm.hpp"
#elif defined(__i386__)
#include "arch/clobber_i386.hpp"
#elif defined(__mips__) && _MIPS_SIM == _ABI64
#include "arch/clobber_mips64.hpp"
#elif defined(__powerpc64__) && _CALL_ELF == 2
#include "arch/clobber_powerpc64.hpp"
#elif defined(__riscv) && __riscv_xlen == 64
#include "arch/clobber_riscv64.hpp"
#elif defined(__s390x__)
#include "arch/clobber_s390x.hpp"
#elif defined(__loongarch__) && __loongarch_grlen == 64
#include "arch/clobber_loongarch64.hpp"
#else
#error "no register clobber for this architecture"
#endif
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
