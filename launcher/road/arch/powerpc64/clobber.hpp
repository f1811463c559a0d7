// 64-bit POWER (ELFv2): a called function may change r0, r3 to r12, the count and link
// registers, XER, the condition fields cr0, cr1 and cr5 to cr7, f0 to f13 and v0 to v19; r2,
// the table of contents, is the same again when a call within the executable returns.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "lis 3, 0x5a5a\n\t"
        "ori 3, 3, 0x5a5a\n\t"
        "rldimi 3, 3, 32, 0\n\t"
        "mr 0, 3\n\t"
        "mr 4, 3\n\t"
        "mr 5, 3\n\t"
        "mr 6, 3\n\t"
        "mr 7, 3\n\t"
        "mr 8, 3\n\t"
        "mr 9, 3\n\t"
        "mr 10, 3\n\t"
        "mr 11, 3\n\t"
        "mr 12, 3\n\t"
        "mtctr 3\n\t"
        "mtlr 3\n\t"
        "mtxer 3\n\t"
        "mtcrf 0xc7, 3\n\t"
        "mtvsrd 0, 3\n\t"
        "mtvsrd 1, 3\n\t"
        "mtvsrd 2, 3\n\t"
        "mtvsrd 3, 3\n\t"
        "mtvsrd 4, 3\n\t"
        "mtvsrd 5, 3\n\t"
        "mtvsrd 6, 3\n\t"
        "mtvsrd 7, 3\n\t"
        "mtvsrd 8, 3\n\t"
        "mtvsrd 9, 3\n\t"
        "mtvsrd 10, 3\n\t"
        "mtvsrd 11, 3\n\t"
        "mtvsrd 12, 3\n\t"
        "mtvsrd 13, 3\n\t"
        "mtvsrd 32, 3\n\t"
        "mtvsrd 33, 3\n\t"
        "mtvsrd 34, 3\n\t"
        "mtvsrd 35, 3\n\t"
        "mtvsrd 36, 3\n\t"
        "mtvsrd 37, 3\n\t"
        "mtvsrd 38, 3\n\t"
        "mtvsrd 39, 3\n\t"
        "mtvsrd 40, 3\n\t"
        "mtvsrd 41, 3\n\t"
        "mtvsrd 42, 3\n\t"
        "mtvsrd 43, 3\n\t"
        "mtvsrd 44, 3\n\t"
        "mtvsrd 45, 3\n\t"
        "mtvsrd 46, 3\n\t"
        "mtvsrd 47, 3\n\t"
        "mtvsrd 48, 3\n\t"
        "mtvsrd 49, 3\n\t"
        "mtvsrd 50, 3\n\t"
        "mtvsrd 51, 3"
        :
        :
        : "r0", "r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12", "ctr", "lr", "xer",
          "cr0", "cr1", "cr5", "cr6", "cr7", "fr0", "fr1", "fr2", "fr3", "fr4", "fr5", "fr6", "fr7",
          "fr8", "fr9", "fr10", "fr11", "fr12", "fr13", "v0", "v1", "v2", "v3", "v4", "v5", "v6",
          "v7", "v8", "v9", "v10", "v11", "v12", "v13", "v14", "v15", "v16", "v17", "v18", "v19");
}

}  // namespace vorn::arch
