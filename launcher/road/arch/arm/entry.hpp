// 32-bit ARM: `_start` reads the stack pointer and r0, the exit function of a dynamic loader,
// which the kernel leaves null. r4 and r5 keep them across the call. The stub is ARM code, which
// every ARM processor that Debian builds for runs; the linker turns the call and the jump into
// ones that switch to Thumb where the code there is Thumb.
asm(R"(
    .text
    .arm
    .globl vorn_entry
    .type vorn_entry, %function
vorn_entry:
    mov r4, sp
    mov r5, r0
    mov r0, sp
    bic r1, r4, #15
    mov sp, r1
    bl vorn_early_start
    mov sp, r4
    mov r0, r5
    mov r4, #0
    mov r5, #0
    mov lr, #0
    b _start
    .size vorn_entry, . - vorn_entry
)");
