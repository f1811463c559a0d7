// 64-bit POWER (ELFv2): the kernel enters with r12 holding the entry point's address, from which
// code finds its table of contents (r2), as the stub does and `_start` does. `_start` then reads
// the stack pointer, and hands r3 to r7 on to the C library's start, which takes the arguments,
// the environment, the auxiliary vector and a dynamic loader's exit function from them when the
// stack begins with a null. r14 to r19 keep them across the call; r12 gets `_start`'s address.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
vorn_entry:
0:  addis 2, 12, .TOC.-0b@ha
    addi 2, 2, .TOC.-0b@l
    .localentry vorn_entry, . - vorn_entry
    mr 14, 1
    mr 15, 3
    mr 16, 4
    mr 17, 5
    mr 18, 6
    mr 19, 7
    mr 3, 1
    clrrdi 1, 1, 4
    li 0, 0
    stdu 0, -128(1)
    bl vorn_early_start
    nop
    mr 1, 14
    mr 3, 15
    mr 4, 16
    mr 5, 17
    mr 6, 18
    mr 7, 19
    li 14, 0
    li 15, 0
    li 16, 0
    li 17, 0
    li 18, 0
    li 19, 0
    li 0, 0
    mtlr 0
    addis 12, 2, _start@toc@ha
    addi 12, 12, _start@toc@l
    mtctr 12
    bctr
    .size vorn_entry, . - vorn_entry
)");
