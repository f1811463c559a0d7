// 64-bit RISC-V: the number in a7, the arguments in a0 to a4, `ecall`; the result, or -errno,
// back in a0. Its kernel has no SA_RESTORER: no restorer in its struct sigaction.
#pragma once

#if !(defined(__riscv) && __riscv_xlen == 64)
#error "arch/riscv64 is for 64-bit RISC-V, not for the machine the compiler builds for"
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
    asm volatile("ecall" : "+r"(a0) : "r"(a7), "r"(a1), "r"(a2), "r"(a3), "r"(a4) : "memory");
    return a0;
}

}  // namespace vorn::sys::arch
