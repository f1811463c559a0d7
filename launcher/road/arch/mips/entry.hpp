// 32-bit MIPS (o32): the C library's entry point is `__start`, which reads the stack pointer and
// v0, the exit function of a dynamic loader, which the kernel leaves null; s0 and s1 keep them
// across the call, and s2 the address of `__start`. The call is made on a stack aligned to 8
// bytes, with the 16 bytes below it that o32 gives a callee to store its four argument
// registers. Position-independent code finds the global pointer from t9, the address of the
// function called, and loads addresses through it: the stub finds its own global pointer from
// where it is, as `__start` does, and takes both addresses before the call, after which o32 no
// longer promises the global pointer.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
    .ent vorn_entry
vorn_entry:
    .set push
    .set noreorder
    move $16, $29
    move $17, $2
    bal 1f
    nop
1:
    .cpload $31
    .set reorder
    la $25, vorn_early_start
    la $18, __start
    li $12, -8
    and $29, $29, $12
    addiu $29, $29, -16
    move $4, $16
    jalr $25
    move $29, $16
    move $2, $17
    move $25, $18
    move $16, $0
    move $17, $0
    move $18, $0
    move $28, $0
    move $31, $0
    jr $25
    .set pop
    .end vorn_entry
    .size vorn_entry, . - vorn_entry
)");
