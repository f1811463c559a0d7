// 64-bit RISC-V: a called function may change ra, t0 to t6, a0 to a7, ft0 to ft11 and fa0 to
// fa7; the global and thread pointers are nobody's to change. There are no flags.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "li t0, 0x5a5a5a5a5a5a5a5a\n\t"
        "mv t1, t0\n\t"
        "mv t2, t0\n\t"
        "mv t3, t0\n\t"
        "mv t4, t0\n\t"
        "mv t5, t0\n\t"
        "mv t6, t0\n\t"
        "mv a0, t0\n\t"
        "mv a1, t0\n\t"
        "mv a2, t0\n\t"
        "mv a3, t0\n\t"
        "mv a4, t0\n\t"
        "mv a5, t0\n\t"
        "mv a6, t0\n\t"
        "mv a7, t0\n\t"
        "mv ra, t0\n\t"
        "fmv.d.x ft0, t0\n\t"
        "fmv.d.x ft1, t0\n\t"
        "fmv.d.x ft2, t0\n\t"
        "fmv.d.x ft3, t0\n\t"
        "fmv.d.x ft4, t0\n\t"
        "fmv.d.x ft5, t0\n\t"
        "fmv.d.x ft6, t0\n\t"
        "fmv.d.x ft7, t0\n\t"
        "fmv.d.x ft8, t0\n\t"
        "fmv.d.x ft9, t0\n\t"
        "fmv.d.x ft10, t0\n\t"
        "fmv.d.x ft11, t0\n\t"
        "fmv.d.x fa0, t0\n\t"
        "fmv.d.x fa1, t0\n\t"
        "fmv.d.x fa2, t0\n\t"
        "fmv.d.x fa3, t0\n\t"
        "fmv.d.x fa4, t0\n\t"
        "fmv.d.x fa5, t0\n\t"
        "fmv.d.x fa6, t0\n\t"
        "fmv.d.x fa7, t0"
        :
        :
        : "ra", "t0", "t1", "t2", "t3", "t4", "t5", "t6", "a0", "a1", "a2", "a3", "a4", "a5", "a6",
          "a7", "ft0", "ft1", "ft2", "ft3", "ft4", "ft5", "ft6", "ft7", "ft8", "ft9", "ft10",
          "ft11", "fa0", "fa1", "fa2", "fa3", "fa4", "fa5", "fa6", "fa7");
}

}  // namespace vorn::arch
