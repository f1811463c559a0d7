// The road's system calls where the launcher starts through the C library (the plain start, the
// sanitizer and coverage builds, a dynamic launcher, an architecture without the early start):
// the road runs from main there, after the C library has started, so the C library's wrappers
// serve, their errno turned into the -errno of a raw call, and the sanitizers and the coverage
// counters see them as any other code. It is the one road source that needs the C library, and
// it is built only where the C library has started before the road runs.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "road/system_calls.hpp"

namespace vorn::sys {
namespace {

long result_of(long result) {
    return result < 0 ? -errno : result;
}

}  // namespace

long poll_three(pollfd (&entries)[3]) {
    return result_of(poll(entries, 3, 0));
}

long set_disposition(int signal, void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    return result_of(sigaction(signal, &action, nullptr));
}

long read_link(const char* path, char* buffer, std::size_t size) {
    return result_of(readlink(path, buffer, size));
}

long open_read_write(const char* path) {
    return result_of(open(path, O_RDWR, 0));
}

long duplicate(int fd) {
    return result_of(dup(fd));
}

long duplicate_onto(int fd, int onto) {
    return result_of(dup2(fd, onto));
}

long close_descriptor(int fd) {
    return result_of(close(fd));
}

long status_flags(int fd) {
    return result_of(fcntl(fd, F_GETFL));
}

long execute(const char* path, char* const* arguments, char* const* environment) {
    return result_of(execve(path, arguments, environment));
}

}  // namespace vorn::sys
