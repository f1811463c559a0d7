// 64-bit LoongArch: `_start` reads the stack pointer and a0, the exit function of a dynamic
// loader, which the kernel leaves null; s0 and s1 keep them across the call, which gets the
// stack aligned to 16 bytes.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
vorn_entry:
    move $s0, $sp
    move $s1, $a0
    move $a0, $sp
    bstrins.d $sp, $zero, 3, 0
    bl vorn_early_start
    move $sp, $s0
    move $a0, $s1
    move $s0, $zero
    move $s1, $zero
    move $ra, $zero
    b _start
    .size vorn_entry, . - vorn_entry
)");
