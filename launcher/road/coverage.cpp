// Only in the coverage build, whose road runs from main after the C library has started, so
// this road source may use the C library. The counters are written by a child that shares the
// launcher's memory and that no tracer follows (CLONE_UNTRACED): the tests see the launcher's
// own system calls as in every other build, with no file writes of the runtime among them, and
// the runtime's record that the counters are written, kept in the shared memory, spares the
// exit from writing them again.
#include "road/coverage.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <initializer_list>

extern "C" void __gcov_dump();
extern "C" void __gcov_reset();

namespace vorn {
namespace {

constexpr std::size_t WRITER_STACK_SIZE = 256 * 1024;

// Descriptors and limits are the writer's own: a test's descriptor or file-size limit, or its
// standard error, must neither stop the counters nor hear the runtime's complaints.
int write_counters(void* and_start_again) {
    close(STDERR_FILENO);
    for (const int resource : {RLIMIT_NOFILE, RLIMIT_FSIZE}) {
        rlimit limit;
        if (getrlimit(resource, &limit) == 0) {
            limit.rlim_cur = limit.rlim_max;
            setrlimit(resource, &limit);
        }
    }
    __gcov_dump();
    if (and_start_again != nullptr) {
        __gcov_reset();
    }
    return 0;
}

// The writer shares the launcher's memory, its errno included, and runs while the launcher
// waits.
void write_in_a_child(bool start_again) {
    alignas(16) char stack[WRITER_STACK_SIZE];
    const int saved_errno = errno;
    char again = 0;
    const pid_t writer =
        clone(write_counters, stack + sizeof stack, CLONE_VM | CLONE_VFORK | CLONE_UNTRACED,
              start_again ? &again : nullptr);
    if (writer > 0) {
        waitpid(writer, nullptr, __WALL);
    }
    errno = saved_errno;
}

}  // namespace

void flush_coverage() {
    write_in_a_child(true);
}

void flush_coverage_at_end() {
    write_in_a_child(false);
}

}  // namespace vorn
