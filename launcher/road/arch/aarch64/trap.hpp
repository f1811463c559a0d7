// aarch64: the number in x8, the arguments in x0 to x4, `svc #0`; the result, or -errno, back
// in x0. The kernel's struct sigaction is the common one.
#pragma once

#if !(defined(__aarch64__) && !defined(__ILP32__))
#error "arch/aarch64 is for 64-bit ARM, not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = first;
    register long x1 asm("x1") = second;
    register long x2 asm("x2") = third;
    register long x3 asm("x3") = fourth;
    register long x4 asm("x4") = fifth;
    asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
    return x0;
}

}  // namespace vorn::sys::arch
