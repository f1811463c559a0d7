// aarch64: `_start` reads the stack pointer and x0, the exit function of a dynamic loader, which
// the kernel leaves null. x19 and x20 keep them across the call.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, %function
vorn_entry:
    mov x19, sp
    mov x20, x0
    mov x0, sp
    bl vorn_early_start
    mov sp, x19
    mov x0, x20
    mov x19, xzr
    mov x20, xzr
    mov x30, xzr
    b _start
    .size vorn_entry, . - vorn_entry
)");
