// The road's system calls on x86_64: the kernel's own calling convention, number in rax,
// arguments in rdi, rsi, rdx, r10, the result or -errno back in rax.
#include <fcntl.h>
#include <sys/syscall.h>

#include "system_calls.hpp"

namespace vorn::sys {
namespace {

long call(long number, long first = 0, long second = 0, long third = 0, long fourth = 0) {
    long result;
    register long r10 asm("r10") = fourth;
    asm volatile("syscall"
                 : "=a"(result)
                 : "a"(number), "D"(first), "S"(second), "d"(third), "r"(r10)
                 : "rcx", "r11", "memory");
    return result;
}

long to_long(const void* pointer) {
    return reinterpret_cast<long>(pointer);
}

// The kernel's struct sigaction on x86_64.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

}  // namespace

long poll_three(pollfd (&entries)[3]) {
    return call(SYS_poll, to_long(entries), 3, 0);
}

long set_disposition(int signal, void (*disposition)(int)) {
    // Member by member: clang without optimisation zeroes an aggregate initializer's rest with
    // a call of memset, which the C library has not made ready yet.
    KernelSigaction action;
    action.handler = disposition;
    action.flags = 0;
    action.restorer = nullptr;
    action.mask = 0;
    return call(SYS_rt_sigaction, signal, to_long(&action), 0, sizeof action.mask);
}

long read_link(const char* path, char* buffer, std::size_t size) {
    return call(SYS_readlink, to_long(path), to_long(buffer), static_cast<long>(size));
}

long open_read_write(const char* path) {
    return call(SYS_openat, AT_FDCWD, to_long(path), O_RDWR, 0);
}

long duplicate(int fd) {
    return call(SYS_dup, fd);
}

long duplicate_onto(int fd, int onto) {
    return call(SYS_dup2, fd, onto);
}

long close_descriptor(int fd) {
    return call(SYS_close, fd);
}

long status_flags(int fd) {
    return call(SYS_fcntl, fd, F_GETFL);
}

long execute(const char* path, char* const* arguments, char* const* environment) {
    return call(SYS_execve, to_long(path), to_long(arguments), to_long(environment));
}

}  // namespace vorn::sys
