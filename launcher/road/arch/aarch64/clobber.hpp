// aarch64: a called function may change x0 to x18, the link register x30, v0 to v7 and v16 to
// v31 whole, the upper halves of v8 to v15 (kept whole here), and the condition flags.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "mov x0, #0x5a5a\n\t"
        "movk x0, #0x5a5a, lsl #16\n\t"
        "movk x0, #0x5a5a, lsl #32\n\t"
        "movk x0, #0x5a5a, lsl #48\n\t"
        "mov x1, x0\n\t"
        "mov x2, x0\n\t"
        "mov x3, x0\n\t"
        "mov x4, x0\n\t"
        "mov x5, x0\n\t"
        "mov x6, x0\n\t"
        "mov x7, x0\n\t"
        "mov x8, x0\n\t"
        "mov x9, x0\n\t"
        "mov x10, x0\n\t"
        "mov x11, x0\n\t"
        "mov x12, x0\n\t"
        "mov x13, x0\n\t"
        "mov x14, x0\n\t"
        "mov x15, x0\n\t"
        "mov x16, x0\n\t"
        "mov x17, x0\n\t"
        "mov x18, x0\n\t"
        "mov x30, x0\n\t"
        "dup v0.2d, x0\n\t"
        "dup v1.2d, x0\n\t"
        "dup v2.2d, x0\n\t"
        "dup v3.2d, x0\n\t"
        "dup v4.2d, x0\n\t"
        "dup v5.2d, x0\n\t"
        "dup v6.2d, x0\n\t"
        "dup v7.2d, x0\n\t"
        "dup v16.2d, x0\n\t"
        "dup v17.2d, x0\n\t"
        "dup v18.2d, x0\n\t"
        "dup v19.2d, x0\n\t"
        "dup v20.2d, x0\n\t"
        "dup v21.2d, x0\n\t"
        "dup v22.2d, x0\n\t"
        "dup v23.2d, x0\n\t"
        "dup v24.2d, x0\n\t"
        "dup v25.2d, x0\n\t"
        "dup v26.2d, x0\n\t"
        "dup v27.2d, x0\n\t"
        "dup v28.2d, x0\n\t"
        "dup v29.2d, x0\n\t"
        "dup v30.2d, x0\n\t"
        "dup v31.2d, x0\n\t"
        // Z and V set, N and C clear.
        "msr nzcv, x0"
        :
        :
        : "x0", "x1", "x2", "x3", "x4", "x5", "x6", "x7", "x8", "x9", "x10", "x11", "x12", "x13",
          "x14", "x15", "x16", "x17", "x18", "x30", "v0", "v1", "v2", "v3", "v4", "v5", "v6", "v7",
          "v16", "v17", "v18", "v19", "v20", "v21", "v22", "v23", "v24", "v25", "v26", "v27", "v28",
          "v29", "v30", "v31", "cc");
}

}  // namespace vorn::arch
