// i386: `_start` reads the stack pointer and edx, the exit function of a dynamic loader, which
// the kernel leaves null. esi and edi keep them across the call, which takes the stack pointer
// on a stack aligned to 16 bytes.
asm(R"(
    .text
    .globl vorn_entry
    .type vorn_entry, @function
vorn_entry:
    mov %esp, %esi
    mov %edx, %edi
    and $-16, %esp
    sub $12, %esp
    push %esi
    call vorn_early_start
    mov %esi, %esp
    mov %edi, %edx
    xor %esi, %esi
    xor %edi, %edi
    jmp _start
    .size vorn_entry, . - vorn_entry
)");
