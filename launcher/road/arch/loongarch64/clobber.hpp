// 64-bit LoongArch (LP64D): a called function may change ra, a0 to a7, t0 to t8, fa0 to fa7,
// ft0 to ft15 and the condition flags fcc0 to fcc7; r21 is reserved, and tp and the saved
// registers are the callee's to keep.
#pragma once

namespace vorn::arch {

inline void clobber_caller_saved() {
    asm volatile(
        "lu12i.w $t0, 0x5a5a5\n\t"
        "ori $t0, $t0, 0xa5a\n\t"
        "lu32i.d $t0, -0x5a5a6\n\t"  // 0xa5a5a into bits 32 to 51, as a signed immediate
        "lu52i.d $t0, $t0, 0x5a5\n\t"
        "move $t1, $t0\n\t"
        "move $t2, $t0\n\t"
        "move $t3, $t0\n\t"
        "move $t4, $t0\n\t"
        "move $t5, $t0\n\t"
        "move $t6, $t0\n\t"
        "move $t7, $t0\n\t"
        "move $t8, $t0\n\t"
        "move $a0, $t0\n\t"
        "move $a1, $t0\n\t"
        "move $a2, $t0\n\t"
        "move $a3, $t0\n\t"
        "move $a4, $t0\n\t"
        "move $a5, $t0\n\t"
        "move $a6, $t0\n\t"
        "move $a7, $t0\n\t"
        "move $ra, $t0\n\t"
        "movgr2fr.d $f0, $t0\n\t"
        "movgr2fr.d $f1, $t0\n\t"
        "movgr2fr.d $f2, $t0\n\t"
        "movgr2fr.d $f3, $t0\n\t"
        "movgr2fr.d $f4, $t0\n\t"
        "movgr2fr.d $f5, $t0\n\t"
        "movgr2fr.d $f6, $t0\n\t"
        "movgr2fr.d $f7, $t0\n\t"
        "movgr2fr.d $f8, $t0\n\t"
        "movgr2fr.d $f9, $t0\n\t"
        "movgr2fr.d $f10, $t0\n\t"
        "movgr2fr.d $f11, $t0\n\t"
        "movgr2fr.d $f12, $t0\n\t"
        "movgr2fr.d $f13, $t0\n\t"
        "movgr2fr.d $f14, $t0\n\t"
        "movgr2fr.d $f15, $t0\n\t"
        "movgr2fr.d $f16, $t0\n\t"
        "movgr2fr.d $f17, $t0\n\t"
        "movgr2fr.d $f18, $t0\n\t"
        "movgr2fr.d $f19, $t0\n\t"
        "movgr2fr.d $f20, $t0\n\t"
        "movgr2fr.d $f21, $t0\n\t"
        "movgr2fr.d $f22, $t0\n\t"
        "movgr2fr.d $f23, $t0\n\t"
        // Every condition flag takes the lowest bit of the pattern.
        "movgr2cf $fcc0, $t0\n\t"
        "movgr2cf $fcc1, $t0\n\t"
        "movgr2cf $fcc2, $t0\n\t"
        "movgr2cf $fcc3, $t0\n\t"
        "movgr2cf $fcc4, $t0\n\t"
        "movgr2cf $fcc5, $t0\n\t"
        "movgr2cf $fcc6, $t0\n\t"
        "movgr2cf $fcc7, $t0"
        :
        :
        : "$r1", "$r4", "$r5", "$r6", "$r7", "$r8", "$r9", "$r10", "$r11", "$r12", "$r13", "$r14",
          "$r15", "$r16", "$r17", "$r18", "$r19", "$r20", "$f0", "$f1", "$f2", "$f3", "$f4", "$f5",
          "$f6", "$f7", "$f8", "$f9", "$f10", "$f11", "$f12", "$f13", "$f14", "$f15", "$f16",
          "$f17", "$f18", "$f19", "$f20", "$f21", "$f22", "$f23", "$fcc0", "$fcc1", "$fcc2",
          "$fcc3", "$fcc4", "$fcc5", "$fcc6", "$fcc7");
}

}  // namespace vorn::arch
