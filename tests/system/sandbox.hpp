// What a child may be prepared with before it executes the launcher, as a sandbox or a container
// would start it: a mount namespace of its own without /proc or /dev, a seccomp filter that
// refuses calls, another user; and whether each can be had here.
#pragma once

#include <sys/syscall.h>
#include <sys/types.h>

#include <functional>
#include <optional>
#include <vector>

#include "launcher_build.hpp"

namespace vorn::testing {

// For Start::prepare: the child gets a mount namespace of its own, in a user namespace of its
// own where only that lets it have one, and makes `change` there. It ends the child with status
// 125 when either cannot be had.
void in_private_mounts(const std::function<bool()>& change);

// For Start::prepare: the child gets a mount namespace of its own without /proc, or with an
// empty /dev. They end the child with status 125 when that cannot be had.
void without_proc();
void without_dev();

// A system call that a seccomp filter refuses with `error`, as a sandbox would: every call, or
// only those whose first argument is `descriptor` and whose third is `size`.
struct Refusal {
    long call;
    int error;
    std::optional<unsigned> descriptor;
    std::optional<unsigned> size;
};

// For Start::prepare: the child and what it executes run under a seccomp filter that makes
// these refusals. It ends the child with status 125 when no filter can be installed.
std::function<void()> refusing(std::vector<Refusal> refusals);

// The calls named poll on this machine: poll itself where the kernel has it, and ppoll.
std::vector<long> poll_calls();

// The calls named fcntl on this machine: fcntl, and fcntl64 where the kernel has it, as 32-bit
// machines do, whose C library makes fcntl64 of every fcntl().
inline std::vector<long> fcntl_calls() {
#ifdef SYS_fcntl64
    return {SYS_fcntl, SYS_fcntl64};
#else
    return {SYS_fcntl};
#endif
}

// For Start::prepare: every call named poll refused with `error`, as refusing() makes it.
std::function<void()> refusing_poll(int error);

// Whether a child of this process can be prepared so, tried on a program of the harness's own
// (/bin/true), never on the launcher under test, whose own failure would read as a missing
// capability.
bool prepares_here(const std::function<void()>& prepare);

// What a test's set-up may need, each tried as that test would make it.
bool proc_can_be_removed();
bool dev_can_be_replaced();
bool seccomp_filters_available();
bool can_become(uid_t user, gid_t group);
// Whether a mount namespace with a /dev of its own can be had: dev_can_be_replaced().
bool mount_namespaces_available();

// A test that takes /proc away needs a mount namespace, and a launcher without the sanitizer
// runtime, which cannot start without /proc.
#define SKIP_UNLESS_PROC_CAN_BE_REMOVED()                                                     \
    if (LAUNCHER_SANITIZED) {                                                                 \
        SKIP_IN_THIS_BUILD()                                                                  \
            << "the sanitizer runtime cannot start without /proc, which this test "           \
               "removes";                                                                     \
    }                                                                                         \
    if (!proc_can_be_removed()) {                                                             \
        GTEST_SKIP() << "/proc cannot be removed here: neither a mount namespace nor a user " \
                        "namespace can be made";                                              \
    }

}  // namespace vorn::testing
