// 64-bit POWER: the number in r0, the arguments in r3 to r7, `sc`. The kernel reports a failure
// in the summary-overflow bit of CR0: when it is set, r3 holds the positive error number, which
// the trap makes the -errno of every other architecture. The kernel's struct sigaction is the
// common one.
#pragma once

#if !(defined(__powerpc64__) && _CALL_ELF == 2)
#error "arch/powerpc64 is for 64-bit POWER (ELFv2), not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    register long r0 asm("r0") = number;
    register long r3 asm("r3") = first;
    register long r4 asm("r4") = second;
    register long r5 asm("r5") = third;
    register long r6 asm("r6") = fourth;
    register long r7 asm("r7") = fifth;
    asm volatile(
        "sc\n\t"
        "bns+ 1f\n\t"
        "neg %1, %1\n"
        "1:"
        : "+r"(r0), "+r"(r3), "+r"(r4), "+r"(r5), "+r"(r6), "+r"(r7)
        :
        : "r8", "r9", "r10", "r11", "r12", "cr0", "ctr", "memory");
    return r3;
}

}  // namespace vorn::sys::arch
