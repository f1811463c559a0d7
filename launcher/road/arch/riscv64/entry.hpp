// 64-bit RISC-V: `_start` reads the stack pointer and a0, the exit function of a dynamic loader,
// which the kernel leaves null; s1 and s2 keep them across the call. The linker may turn the
// road's addresses into offsets from the global pointer, which `_start` sets first: the stub
// sets it the same way before the road runs.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
vorn_entry:
    .option push
    .option norelax
    lla gp, __global_pointer$
    .option pop
    mv s1, sp
    mv s2, a0
    mv a0, sp
    andi sp, sp, -16
    call vorn_early_start
    mv sp, s1
    mv a0, s2
    li s1, 0
    li s2, 0
    li ra, 0
    tail _start
    .size vorn_entry, . - vorn_entry
)");
