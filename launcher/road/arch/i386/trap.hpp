// i386: the number in eax, the arguments in ebx, ecx, edx, esi and edi, `int $0x80`; the result,
// or -errno, back in eax. The kernel's struct sigaction is the common one, its mask two words.
#pragma once

#if !(defined(__i386__))
#error "arch/i386 is for i386, not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionWithRestorer;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    long result;
    asm volatile("int $0x80"
                 : "=a"(result)
                 : "a"(number), "b"(first), "c"(second), "d"(third), "S"(fourth), "D"(fifth)
                 : "memory");
    return result;
}

}  // namespace vorn::sys::arch
