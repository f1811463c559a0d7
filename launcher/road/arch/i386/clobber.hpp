// i386: a called function may change eax, ecx, edx and the status flags, and xmm0 to xmm7 where
// the target has SSE (Debian's i386 baseline has not); it leaves the direction flag clear and
// the x87 stack empty, as it found them.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "mov $0x5a5a5a5a, %%eax\n\t"
        "mov %%eax, %%ecx\n\t"
        "mov %%eax, %%edx\n\t"
#if defined(__SSE2__)
        "movd %%eax, %%xmm0\n\t"
        "movd %%eax, %%xmm1\n\t"
        "movd %%eax, %%xmm2\n\t"
        "movd %%eax, %%xmm3\n\t"
        "movd %%eax, %%xmm4\n\t"
        "movd %%eax, %%xmm5\n\t"
        "movd %%eax, %%xmm6\n\t"
        "movd %%eax, %%xmm7\n\t"
#endif
        // Overflow, sign and parity set, carry and zero clear.
        "add %%eax, %%eax"
        :
        :
        : "eax", "ecx", "edx",
#if defined(__SSE2__)
          "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7",
#endif
          "cc");
}

}  // namespace vorn::arch
