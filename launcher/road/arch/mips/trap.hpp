// 32-bit MIPS (o32): the number in v0, the first four arguments in a0 to a3 and the fifth on the
// stack, at 16($sp), in the 16 bytes of argument area that o32 keeps below it for the first
// four; `syscall`. The trap makes that area itself below the stack pointer the compiler has,
// which a function that calls nothing does not allocate, keeping the stack aligned to 8 bytes,
// and gives it back after the call. The kernel reports a failure in a3: when it is set, v0
// holds the positive error number, which the trap makes the -errno of every other architecture.
// The call may leave at, v1, t0 to t9, hi and lo changed. The number goes into v0 right before
// the trap, where a restarted call is made again from. The kernel's struct sigaction is MIPS's
// own, as on 64-bit MIPS: flags before the handler, and a mask of 128 signals.
#pragma once

#if !(defined(__mips__) && _MIPS_SIM == _ABIO32)
#error "arch/mips is for 32-bit MIPS (o32), not for the machine the compiler builds for"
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
    // The number and the fifth argument wait in t0 and t1, which the call may change anyway:
    // in any other register the compiler would have to save and restore it around the call.
    register long t0 asm("$8") = number;
    register long t1 asm("$9") = fifth;
    asm volatile(
        "addiu $29, $29, -24\n\t"
        "sw $9, 16($29)\n\t"
        "move $2, $8\n\t"
        "syscall\n\t"
        "addiu $29, $29, 24"
        : "=&r"(v0), "+r"(a3), "+r"(t0), "+r"(t1)
        : "r"(a0), "r"(a1), "r"(a2)
        : "$1", "$3", "$10", "$11", "$12", "$13", "$14", "$15", "$24", "$25", "hi", "lo", "memory");
    return a3 != 0 ? -v0 : v0;
}

}  // namespace vorn::sys::arch
