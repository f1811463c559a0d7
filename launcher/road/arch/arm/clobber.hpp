// 32-bit ARM (EABI): a called function may change r0 to r3, r12, the link register and the
// condition flags, and with the hard-float ABI (armhf) d0 to d7 (Debian's armhf baseline has
// 16 double registers, d8 to d15 kept by the callee).
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "mov r0, #0x5a\n\t"
        "orr r0, r0, r0, lsl #8\n\t"
        "orr r0, r0, r0, lsl #16\n\t"
        "mov r1, r0\n\t"
        "mov r2, r0\n\t"
        "mov r3, r0\n\t"
        "mov r12, r0\n\t"
        "mov lr, r0\n\t"
#if defined(__ARM_PCS_VFP)
        "vmov d0, r0, r0\n\t"
        "vmov d1, r0, r0\n\t"
        "vmov d2, r0, r0\n\t"
        "vmov d3, r0, r0\n\t"
        "vmov d4, r0, r0\n\t"
        "vmov d5, r0, r0\n\t"
        "vmov d6, r0, r0\n\t"
        "vmov d7, r0, r0\n\t"
#endif
        // Z and V set, N, C and Q clear.
        "msr APSR_nzcvq, r0"
        :
        :
        : "r0", "r1", "r2", "r3", "r12", "lr",
#if defined(__ARM_PCS_VFP)
          "d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7",
#endif
          "cc");
}

}  // namespace vorn::arch
