// 64-bit MIPS (n64): the number in v0, the arguments in a0 to a4, `syscall`. The kernel reports a
// failure in a3: when it is set, v0 holds the positive error number, which the trap makes the
// -errno of every other architecture. The number goes into v0 right before the trap, where a
// restarted call is made again from. Flags come before the handler in the kernel's struct
// sigaction here, and the mask holds 128 signals.
#pragma once

#if !(defined(__mips__) && _MIPS_SIM == _ABI64)
#error "arch/mips64 is for 64-bit MIPS (n64), not for the machine the compiler builds for"
#endif

#include "../kernel_sigaction.hpp"

namespace vorn::sys::arch {

using KernelSigaction = SigactionOfMips;

inline long trap(long number, long first, long second, long third, long fourth, long fifth) {
    register long v0 asm("$2");
    register long a0 asm("$4") = first;
    register long a1 asm("$5") = second;
    register long a2 asm("$6") = third;
    register long a3 asm("$7") = fourth;
    register long a4 asm("$8") = fifth;
    asm volatile("daddu $2, $0, %[number]\n\tsyscall"
                 : "=&r"(v0), "+r"(a3)
                 : [number] "r"(number), "r"(a0), "r"(a1), "r"(a2), "r"(a4)
                 : "$1", "$3", "$9", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25", "hi",
                   "lo", "memory");
    return a3 != 0 ? -v0 : v0;
}

}  // namespace vorn::sys::arch
