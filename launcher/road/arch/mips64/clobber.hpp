// 64-bit MIPS (n64): a called function may change at, v0 and v1, a0 to a7, t0 to t3, t8, t9,
// ra, hi and lo, and $f0 to $f23; the global pointer is the callee's to keep.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        ".set push\n\t"
        ".set noat\n\t"
        "lui $2, 0x5a5a\n\t"
        "ori $2, $2, 0x5a5a\n\t"
        "dsll32 $3, $2, 0\n\t"
        "or $2, $2, $3\n\t"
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
        "move $31, $2\n\t"
        "mthi $2\n\t"
        "mtlo $2\n\t"
        "dmtc1 $2, $f0\n\t"
        "dmtc1 $2, $f1\n\t"
        "dmtc1 $2, $f2\n\t"
        "dmtc1 $2, $f3\n\t"
        "dmtc1 $2, $f4\n\t"
        "dmtc1 $2, $f5\n\t"
        "dmtc1 $2, $f6\n\t"
        "dmtc1 $2, $f7\n\t"
        "dmtc1 $2, $f8\n\t"
        "dmtc1 $2, $f9\n\t"
        "dmtc1 $2, $f10\n\t"
        "dmtc1 $2, $f11\n\t"
        "dmtc1 $2, $f12\n\t"
        "dmtc1 $2, $f13\n\t"
        "dmtc1 $2, $f14\n\t"
        "dmtc1 $2, $f15\n\t"
        "dmtc1 $2, $f16\n\t"
        "dmtc1 $2, $f17\n\t"
        "dmtc1 $2, $f18\n\t"
        "dmtc1 $2, $f19\n\t"
        "dmtc1 $2, $f20\n\t"
        "dmtc1 $2, $f21\n\t"
        "dmtc1 $2, $f22\n\t"
        "dmtc1 $2, $f23\n\t"
        ".set pop"
        :
        :
        : "$1", "$2", "$3", "$4", "$5", "$6", "$7", "$8", "$9", "$10", "$11", "$12", "$13", "$14",
          "$15", "$24", "$25", "$31", "hi", "lo", "$f0", "$f1", "$f2", "$f3", "$f4", "$f5", "$f6",
          "$f7", "$f8", "$f9", "$f10", "$f11", "$f12", "$f13", "$f14", "$f15", "$f16", "$f17",
          "$f18", "$f19", "$f20", "$f21", "$f22", "$f23");
}

}  // namespace vorn::arch
