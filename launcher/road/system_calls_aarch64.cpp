// The road's system calls on aarch64: number in x8, arguments in x0 to x5, `svc #0`, the result
// or -errno back in x0. The architecture has only the *at and p* forms of some calls.
#include <fcntl.h>
#include <sys/syscall.h>

#include "system_calls.hpp"

namespace vorn::sys {
namespace {

long call(long number, long first = 0, long second = 0, long third = 0, long fourth = 0,
          long fifth = 0) {
    register long x8 asm("x8") = number;
    register long x0 asm("x0") = first;
    register long x1 asm("x1") = second;
    register long x2 asm("x2") = third;
    register long x3 asm("x3") = fourth;
    register long x4 asm("x4") = fifth;
    asm volatile("svc #0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3), "r"(x4) : "memory");
    return x0;
}

long to_long(const void* pointer) {
    return reinterpret_cast<long>(pointer);
}

// The kernel's struct sigaction on aarch64.
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask;
};

struct KernelTimespec {
    long seconds;
    long nanoseconds;
};

}  // namespace

long poll_three(pollfd (&entries)[3]) {
    KernelTimespec at_once;  // member by member, as in set_disposition
    at_once.seconds = 0;
    at_once.nanoseconds = 0;
    return call(SYS_ppoll, to_long(entries), 3, to_long(&at_once), 0, 8);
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
    return call(SYS_readlinkat, AT_FDCWD, to_long(path), to_long(buffer), static_cast<long>(size));
}

long open_read_write(const char* path) {
    return call(SYS_openat, AT_FDCWD, to_long(path), O_RDWR, 0);
}

long duplicate(int fd) {
    return call(SYS_dup, fd);
}

long duplicate_onto(int fd, int onto) {
    return call(SYS_dup3, fd, onto, 0);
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
