// The road's system calls, each written once on the architecture's trap (trap.hpp). Where the
// kernel has the old form of a call (poll, readlink, dup2), the road makes that one, as the C
// library's wrappers do; elsewhere the newer form that every kernel has.
#include <asm/unistd.h>
#include <fcntl.h>

#include "road/system_calls.hpp"
#include "road/trap.hpp"

namespace vorn::sys {
namespace {

long call(long number, long first = 0, long second = 0, long third = 0, long fourth = 0,
          long fifth = 0) {
    return arch::trap(number, first, second, third, fourth, fifth);
}

long to_long(const void* pointer) {
    return reinterpret_cast<long>(pointer);
}

#if !defined(__NR_poll)
// KernelTimespec is ppoll's timeout, a timespec of two longs, on the 64-bit architectures that have
// no poll.
struct KernelTimespec {
    long seconds = 0;
    long nanoseconds = 0;
};
static_assert(sizeof(long) == 8, "a 32-bit kernel without poll takes ppoll_time64");
#endif

}  // namespace

long poll_three(pollfd (&entries)[3]) {
#if defined(__NR_poll)
    return call(__NR_poll, to_long(entries), 3, 0);
#else
    // No signal mask, whose size the kernel then does not read.
    const KernelTimespec at_once;
    return call(__NR_ppoll, to_long(entries), 3, to_long(&at_once));
#endif
}

long set_disposition(int signal, void (*disposition)(int)) {
    const arch::KernelSigaction action(disposition);
    return call(__NR_rt_sigaction, signal, to_long(&action), 0, sizeof action.mask);
}

long read_link(const char* path, char* buffer, std::size_t size) {
#if defined(__NR_readlink)
    return call(__NR_readlink, to_long(path), to_long(buffer), static_cast<long>(size));
#else
    return call(__NR_readlinkat, AT_FDCWD, to_long(path), to_long(buffer), static_cast<long>(size));
#endif
}

long open_read_write(const char* path) {
    return call(__NR_openat, AT_FDCWD, to_long(path), O_RDWR);
}

long duplicate(int fd) {
    return call(__NR_dup, fd);
}

long duplicate_onto(int fd, int onto) {
#if defined(__NR_dup2)
    return call(__NR_dup2, fd, onto);
#else
    return call(__NR_dup3, fd, onto, 0);
#endif
}

long close_descriptor(int fd) {
    return call(__NR_close, fd);
}

long status_flags(int fd) {
    return call(__NR_fcntl, fd, F_GETFL);
}

long execute(const char* path, char* const* arguments, char* const* environment) {
    return call(__NR_execve, to_long(path), to_long(arguments), to_long(environment));
}

}  // namespace vorn::sys
