// 64-bit MIPS: the C library's entry point is `__start`, which reads the stack pointer and v0,
// the exit function of a dynamic loader, which the kernel leaves null; s0 and s1 keep them across
// the call. Position-independent code finds the global pointer from t9, the address of the
// function called, and the stub finds its own from where it is, as `__start` does.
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
    .set reorder
    .cpsetup $31, $18, 1b
    li $12, -16
    and $29, $29, $12
    move $4, $16
    dla $25, vorn_early_start
    jalr $25
    move $29, $16
    move $2, $17
    dla $25, __start
    move $16, $0
    move $17, $0
    move $18, $0
    move $31, $0
    jr $25
    .set pop
    .end vorn_entry
    .size vorn_entry, . - vorn_entry
)");
