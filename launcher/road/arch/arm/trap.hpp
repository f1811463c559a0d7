// 32-bit ARM (EABI): the number in r7, the arguments in r0 to r4, `svc #0`; the result, or
// -errno, back in r0. In Thumb code r7 is the frame pointer, which the compiler may refuse to
// give up: the trap keeps it on the stack around the call. The kernel's struct sigaction is the
// common one.
#pragma once

#if !(defined(__arm__) && defined(__ARM_EABI__))
#error "arch/arm is for 32-bit ARM (EABI), not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    register long r0 asm("r0") = first;
    register long r1 asm("r1") = second;
    register long r2 asm("r2") = third;
    register long r3 asm("r3") = fourth;
    register long r4 asm("r4") = fifth;
    asm volatile(
        "push {r7}\n\t"
        "mov r7, %[number]\n\t"
        "svc #0\n\t"
        "pop {r7}"
        : "+r"(r0)
        : [number] "r"(number), "r"(r1), "r"(r2), "r"(r3), "r"(r4)
        : "memory");
    return r0;
}

}  // namespace vorn::sys::arch
