// s390x: a called function may change r0 to r5, r14 (the return address), f0 to f7 and the
// condition code; r6 to r13 and r15 are the callee's to keep, and the access registers hold the
// thread pointer.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "llihf %%r0, 0x5a5a5a5a\n\t"
        "oilf %%r0, 0x5a5a5a5a\n\t"
        "lgr %%r1, %%r0\n\t"
        "lgr %%r2, %%r0\n\t"
        "lgr %%r3, %%r0\n\t"
        "lgr %%r4, %%r0\n\t"
        "lgr %%r5, %%r0\n\t"
        "lgr %%r14, %%r0\n\t"
        "ldgr %%f0, %%r0\n\t"
        "ldgr %%f1, %%r0\n\t"
        "ldgr %%f2, %%r0\n\t"
        "ldgr %%f3, %%r0\n\t"
        "ldgr %%f4, %%r0\n\t"
        "ldgr %%f5, %%r0\n\t"
        "ldgr %%f6, %%r0\n\t"
        "ldgr %%f7, %%r0\n\t"
        // Condition code 2: the value is above zero.
        "ltgr %%r0, %%r0"
        :
        :
        : "r0", "r1", "r2", "r3", "r4", "r5", "r14", "f0", "f1", "f2", "f3", "f4", "f5", "f6", "f7",
          "cc");
}

}  // namespace vorn::arch
