// 32-bit MIPS (o32): a called function may change at, v0 and v1, a0 to a3, t0 to t9, ra, hi and
// lo, the global pointer, which a caller of position-independent code restores itself, and
// $f0 to $f19; the code is FPXX, which reaches the floating-point registers in even pairs. GCC
// refuses an asm that clobbers the global pointer of position-independent code: built by GCC,
// the clobber leaves it as it was, built by clang (as the register tests build it), it changes
// it too.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        ".set push\n\t"
        ".set noat\n\t"
        "lui $2, 0x5a5a\n\t"
        "ori $2, $2, 0x5a5a\n\t"
        "move $1, $2\n\t"
        "move $3, $2\n\t"
        "move $4, $2\n\t"
        "move $5, $2\n\t"
        "move $6, $2\n\t"
        "move $7, $2\n\t"
        "move $8, $2\n\t"
        "move $9, $2\n\t"
        "move $10, $2\n\t"
        "move $11, $2\n\t"
        "move $12, $2\n\t"
        "move $13, $2\n\t"
        "move $14, $2\n\t"
        "move $15, $2\n\t"
        "move $24, $2\n\t"
        "move $25, $2\n\t"
#if defined(__clang__)
        "move $28, $2\n\t"
#endif
        "move $31, $2\n\t"
        "mthi $2\n\t"
        "mtlo $2\n\t"
        "mtc1 $2, $f0\n\t"
        "mtc1 $2, $f2\n\t"
        "mtc1 $2, $f4\n\t"
        "mtc1 $2, $f6\n\t"
        "mtc1 $2, $f8\n\t"
        "mtc1 $2, $f10\n\t"
        "mtc1 $2, $f12\n\t"
        "mtc1 $2, $f14\n\t"
        "mtc1 $2, $f16\n\t"
        "mtc1 $2, $f18\n\t"
        ".set pop"
        :
        :
        : "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$10", "$11", "$12", "$13", "$14",
          "$15", "$24", "$25",
#if defined(__clang__)
          "$28",
#endif
          "$31", "hi", "lo", "$f0", "$f1", "$f2", "$f3", "$f4", "$f5", "$f6", "$f7", "$f8", "$f9",
          "$f10", "$f11", "$f12", "$f13", "$f14", "$f15", "$f16", "$f17", "$f18", "$f19");
}

}  // namespace vorn::arch
