// x86_64: `_start` reads the stack pointer and rdx, where a dynamic loader leaves its exit
// function for `_start` to register and the kernel leaves null. r12 and r13 keep them across
// the call.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
vorn_entry:
    mov %rsp, %rdi
    mov %rsp, %r12
    mov %rdx, %r13
    and $-16, %rsp
    call vorn_early_start
    mov %r12, %rsp
    mov %r13, %rdx
    xor %r12d, %r12d
    xor %r13d, %r13d
    jmp _start
    .size vorn_entry, . - vorn_entry
)");
