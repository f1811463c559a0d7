// x86_64: the number in rax, the arguments in rdi, rsi, rdx, r10 and r8, `syscall`; the result,
// or -errno, back in rax. The kernel's struct sigaction is the common one.
#pragma once

#if !(defined(__x86_64__) && !defined(__ILP32__))
#error "arch/x86_64 is for x86-64, not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    long result;
    register long r10 asm("r10") = fourth;
    register long r8 asm("r8") = fifth;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second), "d"(third), "r"(r10), "r"(r8)
                 : "rcx", "r11", "memory");
    return result;
}

}  // namespace vorn::sys::arch
