// 64-bit LoongArch: the number in a7, the arguments in a0 to a4, `syscall 0`; the result, or
// -errno, back in a0. The kernel keeps no temporary register across the call: t0 to t8 are
// clobbered. Its kernel has no SA_RESTORER: no restorer in its struct sigaction.
#pragma once

#if !(defined(__loongarch__) && __loongarch_grlen == 64)
#error "arch/loongarch64 is for 64-bit LoongArch, not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithoutRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    register long a7 asm("a7") = number;
    register long a0 asm("a0") = first;
    register long a1 asm("a1") = second;
    register long a2 asm("a2") = third;
    register long a3 asm("a3") = fourth;
    register long a4 asm("a4") = fifth;
    asm volatile("syscall 0"
                 : "+r"(a0)
                 : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4)
                 : "$t0", "$t1", "$t2", "$t3", "$t4", "$t5", "$t6", "$t7", "$t8", "memory");
    return a0;
}

}  // namespace vorn::sys::arch
