#include "process_state.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>

namespace vorn {
namespace {

// Opens "/dev/null" on the lowest free descriptor, which is the one being repaired: the repairs
// run in ascending order, after every lower standard descriptor was found open or repaired.
// `null_device` is the descriptor of this run's open of it, or -1; later repairs duplicate it.
void repair(int& null_device) {
    if (null_device >= 0 && dup(null_device) >= 0) {
        return;
    }
    null_device = open("/dev/null", O_RDWR, 0);
    if (null_device < 0) {
        std::abort();
    }
}

// When poll cannot serve, as under a descriptor limit below three. Only EBADF means closed.
void repair_closed_one_by_one() {
    int null_device = -1;
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            repair(null_device);
        }
    }
}

}  // namespace

void ensure_standard_descriptors() {
    // One call in the common case: poll marks a closed descriptor with POLLNVAL.
    pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    while (poll(standard, 3, 0) == -1) {
        if (errno == EAGAIN || errno == ENOMEM || errno == EINVAL) {
            repair_closed_one_by_one();
            return;
        }
        if (errno != EINTR) {
            std::abort();
        }
    }
    int null_device = -1;
    for (const pollfd& entry : standard) {
        if (entry.revents & POLLNVAL) {
            repair(null_device);
        }
    }
}

void initialize_process() {
    ensure_standard_descriptors();
    // A failure line written to a pipe without a reader then fails with EPIPE, which the report
    // can handle, instead of killing the launcher half way. The target gets the default back.
    std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vorn
