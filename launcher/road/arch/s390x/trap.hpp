// s390x: the number in r1, the arguments in r2 to r6, `svc 0`; the result, or -errno, back in
// r2. The kernel's struct sigaction is the common one.
#pragma once

#if !(defined(__s390x__))
#error "arch/s390x is for s390x, not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    register long r1 asm("r1") = number;
    register long r2 asm("r2") = first;
    register long r3 asm("r3") = second;
    register long r4 asm("r4") = third;
    register long r5 asm("r5") = fourth;
    register long r6 asm("r6") = fifth;
    asm volatile("svc 0" : "+r"(r2) : "r"(r1), "r"(r3), "r"(r4), "r"(r5), "r"(r6) : "memory");
    return r2;
}

}  // namespace vorn::sys::arch
