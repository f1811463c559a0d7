#include "road/process_state.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>

#include <cerrno>

#include "road/system_calls.hpp"

namespace vorn {
namespace {

// The descriptor of this run's "/dev/null", once one is open: later repairs duplicate it.
struct NullDevice {
    int fd = -1;
};

// Moves a fresh "/dev/null" descriptor onto the one being repaired. Usually it is that one
// already, the lowest free number; not when the one being repaired is open but unusable for
// poll, as an O_PATH descriptor is. A move that fails is a repair that could not be made.
int settle(int fresh, int fd, NullDevice& null_device) {
    if (fresh != fd) {
        if (const int error = sys::error_of(sys::duplicate_onto(fresh, fd))) {
            return error;
        }
        sys::close_descriptor(fresh);
    }
    null_device.fd = fd;
    return 0;
}

int repair(int fd, NullDevice& null_device) {
    if (null_device.fd >= 0) {
        if (const long copy = sys::duplicate(null_device.fd); copy >= 0) {
            return settle(static_cast<int>(copy), fd, null_device);
        }
    }
    const long opened = sys::open_read_write("/dev/null");
    if (opened < 0) {
        return sys::error_of(opened);
    }
    return settle(static_cast<int>(opened), fd, null_device);
}

// What poll would mark with POLLNVAL: a closed descriptor (EBADF), or an O_PATH one, which is
// open but reads and writes nothing. Any other failure counts as open.
bool unusable(long flags) {
    return flags == -EBADF || (flags >= 0 && (flags & O_PATH) != 0);
}

// This serves when poll cannot: under a descriptor limit below three, or in a sandbox that
// refuses it. One fcntl per descriptor reaches poll's verdict.
int repair_unusable_one_by_one() {
    NullDevice null_device;
    for (int fd = 0; fd <= 2; ++fd) {
        if (unusable(sys::status_flags(fd))) {
            if (const int error = repair(fd, null_device)) {
                return error;
            }
        }
    }
    return 0;
}

}  // namespace

int ensure_standard_descriptors() {
    // One call in the common case: poll marks a descriptor it cannot use with POLLNVAL.
    pollfd standard[3];
    for (int fd = 0; fd <= 2; ++fd) {
        standard[fd].fd = fd;
        standard[fd].events = 0;
        standard[fd].revents = 0;
    }
    long polled;
    while ((polled = sys::poll_three(standard)) == -EINTR) {
    }
    if (polled < 0) {
        return repair_unusable_one_by_one();
    }
    // poll counts the entries it returned events for: with none, every descriptor is usable.
    if (polled == 0) {
        return 0;
    }
    NullDevice null_device;
    for (int fd = 0; fd <= 2; ++fd) {
        if (standard[fd].revents & POLLNVAL) {
            if (const int error = repair(fd, null_device)) {
                return error;
            }
        }
    }
    return 0;
}

void ignore_sigpipe() {
    sys::set_disposition(SIGPIPE, SIG_IGN);
}

int hand_over() {
    return sys::error_of(sys::set_disposition(SIGPIPE, SIG_DFL));
}

}  // namespace vorn
