#include "sandbox.hpp"

#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "spawn.hpp"

namespace vorn::testing {

namespace {

bool write_text(const char* file, const std::string& text) {
    const int fd = open(file, O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A user namespace of the child's own, in which it may make the mount namespace its own user
// may not: the user and group stay what they were.
bool in_own_user_namespace() {
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           write_text("/proc/self/setgroups", "deny") &&
           write_text("/proc/self/uid_map", uid + " " + uid + " 1") &&
           write_text("/proc/self/gid_map", gid + " " + gid + " 1");
}

}  // namespace

void in_private_mounts(const std::function<bool()>& change) {
    const bool unshared = unshare(CLONE_NEWNS) == 0 || (errno == EPERM && in_own_user_namespace());
    if (!unshared || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !change()) {
        _exit(125);
    }
}

void without_proc() {
    // Inside a user namespace /proc is locked to the mounts it came with and cannot be
    // unmounted; covered, it is just as absent.
    in_private_mounts([] {
        return umount2("/proc", MNT_DETACH) == 0 ||
               mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
    });
}

void without_dev() {
    in_private_mounts([] { return mount("none", "/dev", "tmpfs", 0, nullptr) == 0; });
}

std::vector<long> poll_calls() {
#ifdef SYS_poll
    return {SYS_poll, SYS_ppoll};
#else
    return {SYS_ppoll};
#endif
}

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t NATIVE_ARCHITECTURE = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NATIVE_ARCHITECTURE = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t NATIVE_ARCHITECTURE = 0;
#endif

sock_filter load(std::size_t offset) {
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset));
}

// The low half of argument `index`, on a little-endian machine.
std::size_t argument(int index) {
    return offsetof(seccomp_data, args) + 8 * static_cast<std::size_t>(index);
}

// One refusal as filter code: each condition jumps past the rest of the block when it fails.
void append_refusal(std::vector<sock_filter>& program, const Refusal& refusal) {
    std::vector<std::pair<std::size_t, std::uint32_t>> conditions = {
        {offsetof(seccomp_data, nr), static_cast<std::uint32_t>(refusal.call)}};
    if (refusal.descriptor) {
        conditions.emplace_back(argument(0), *refusal.descriptor);
    }
    if (refusal.size) {
        conditions.emplace_back(argument(2), *refusal.size);
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const auto skip = static_cast<std::uint8_t>(2 * (conditions.size() - i - 1) + 1);
        program.push_back(load(conditions[i].first));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, conditions[i].second, 0, skip));
    }
    program.push_back(BPF_STMT(
        BPF_RET | BPF_K,
        SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal.error) & SECCOMP_RET_DATA)));
}

}  // namespace

std::function<void()> refusing(std::vector<Refusal> refusals) {
    return [refusals] {
        std::vector<sock_filter> program = {
            load(offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NATIVE_ARCHITECTURE, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        for (const Refusal& refusal : refusals) {
            append_refusal(program, refusal);
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        if (NATIVE_ARCHITECTURE == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
            _exit(125);
        }
    };
}

bool prepares_here(const std::function<void()>& prepare) {
    Start start;
    start.program = "/bin/true";
    start.arguments = {"true"};
    start.prepare = prepare;
    return run(start).exit_status == 0;
}

bool proc_can_be_removed() {
    return prepares_here(without_proc);
}

bool dev_can_be_replaced() {
    return prepares_here(without_dev);
}

std::function<void()> refusing_poll(int error) {
    std::vector<Refusal> refusals;
    for (long call : poll_calls()) {
        refusals.push_back({call, error, std::nullopt, std::nullopt});
    }
    return refusing(refusals);
}

bool seccomp_filters_available() {
    return prepares_here(refusing_poll(EPERM));
}

bool mount_namespaces_available() {
    return dev_can_be_replaced();
}

bool can_become(uid_t user, gid_t group) {
    return prepares_here([user, group] {
        if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 ||
            setresuid(user, user, user) != 0) {
            _exit(125);
        }
    });
}

}  // namespace vorn::testing
