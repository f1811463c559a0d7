// s390x: `_start` reads the stack pointer (r15) and r14, the exit function of a dynamic loader,
// which the kernel leaves null; r10 and r11 keep them across the call, which gets the register
// save area that the ABI gives every callee.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
vorn_entry:
    lgr %r10, %r15
    lgr %r11, %r14
    lgr %r2, %r15
    lghi %r0, -16
    ngr %r15, %r0
    aghi %r15, -160
    xc 0(8,%r15), 0(%r15)
    brasl %r14, vorn_early_start
    lgr %r15, %r10
    lgr %r14, %r11
    lghi %r10, 0
    lghi %r11, 0
    jg _start
    .size vorn_entry, . - vorn_entry
)");
