// The system calls of the launch road, made without the C library: the road runs before the C
// library has started, where errno and every C-library function are out of reach. Each call
// returns what the kernel returned: a count or descriptor, or -errno on failure.
#pragma once

#include <poll.h>

#include <cstddef>

namespace vorn::sys {

// The start checks the three standard descriptors in one call. It asks for no events, since only
// POLLNVAL tells, which needs no waiting: the timeout is zero.
long poll_three(pollfd (&entries)[3]);

// Sets the disposition of `signal` to SIG_IGN or SIG_DFL, with no flags and no mask.
long set_disposition(int signal, void (*disposition)(int));

long read_link(const char* path, char* buffer, std::size_t size);
long open_read_write(const char* path);
long duplicate(int fd);
long duplicate_onto(int fd, int onto);
long close_descriptor(int fd);
// Returns F_GETFL's access mode and status flags, O_PATH among them.
long status_flags(int fd);
long execute(const char* path, char* const* arguments, char* const* environment);

// The error number of a call's result, positive, or 0 when the call succeeded: how the road
// passes a failure on.
inline int error_of(long result) {
    return result < 0 ? static_cast<int>(-result) : 0;
}

}  // namespace vorn::sys
