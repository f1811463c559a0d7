// The user-space instructions of one start of a program, counted by single-stepping it under
// ptrace from the first instruction after its execve to its next execve (a launcher handing the
// process over) or its exit. The processor traps after every instruction, so the count is
// exact, and with address randomization turned off for the run it is the same for the same
// binary, arguments and environment every time. It needs no symbol and no C library in the
// program, and it counts the code this machine really runs, not a simulated processor's.
// Shared by the tests that hold the launcher to its budget and the benchmark, which prints it.
//
// A repeated string instruction (rep movsb) traps, and so counts, once per repetition.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "default_dispositions.hpp"

namespace vorn::instruction_count {

struct Count {
    long instructions = 0;     // the final execve or exit_group included
    bool handed_over = false;  // it ended in an execve that succeeded
    int exit_status = -1;      // when it exited instead
};

// Several times what the C library's start-up takes with a thousand variables: a run that goes
// on past it is stuck, such as in an exclusive load and store loop on aarch64, which no
// single-stepped attempt can complete.
inline constexpr long STEP_LIMIT = 5'000'000;

// A run that the steps have not ended by then is blocked somewhere no step reaches, such as in a
// system call that waits: an alarm ends it.
inline constexpr int TIME_LIMIT_SECONDS = 120;

namespace detail {

inline std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& string : strings) {
        pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// In the child: only calls that are safe after fork. Standard input and output read from and
// go to /dev/null, so that a failure line does not reach the terminal and every run starts with
// the same descriptors.
[[noreturn]] inline void become_traced(const char* program, char** arguments, char** environment,
                                       int null_device) {
    // The descriptor is close-on-exec; a copy onto itself (when standard input was closed and it
    // took number 0) would keep that flag, so each standard descriptor has it cleared.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (dup2(null_device, fd) < 0 || fcntl(fd, F_SETFD, 0) != 0) {
            _exit(127);
        }
    }
    // Whatever the caller blocked or ignored, the program starts as plain as it would from a
    // shell: a blocked SIGTRAP would hold back the very traps that count its steps.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    default_every_disposition();
    // The time limit: a pending alarm outlives the execve, and its SIGALRM, delivered as any
    // signal of the program's own, ends the program even in a call that waits.
    alarm(TIME_LIMIT_SECONDS);
    // Where the stack and the heap start can decide how many steps an aligned string loop
    // takes. A container may forbid turning randomization off; the count may then vary by a few
    // instructions between runs.
    personality(static_cast<unsigned long>(personality(0xffffffff)) | ADDR_NO_RANDOMIZE);
    if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) {
        execve(program, arguments, environment);
    }
    _exit(127);
}

inline bool is_exec_event(int status) {
    return WIFSTOPPED(status) && status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXEC << 8));
}

inline void end(pid_t pid) {
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
}

// Keeps the calling thread, and the child it forks, on the processor it runs on, so that every
// step hands over between two tasks on one processor instead of waking the other across
// processors: several times faster in a virtual machine. The count does not change.
class PinnedToThisProcessor {
  public:
    PinnedToThisProcessor() {
        pinned_ = sched_getaffinity(0, sizeof before_, &before_) == 0;
        cpu_set_t here;
        CPU_ZERO(&here);
        const int processor = sched_getcpu();
        if (pinned_ && processor >= 0 && processor < CPU_SETSIZE) {
            CPU_SET(processor, &here);
            pinned_ = sched_setaffinity(0, sizeof here, &here) == 0;
        }
    }
    ~PinnedToThisProcessor() {
        if (pinned_) {
            sched_setaffinity(0, sizeof before_, &before_);
        }
    }
    PinnedToThisProcessor(const PinnedToThisProcessor&) = delete;
    PinnedToThisProcessor& operator=(const PinnedToThisProcessor&) = delete;

  private:
    cpu_set_t before_;
    bool pinned_ = false;
};

// Steps the stopped child until it execs or exits; where a signal kills it, `killed_by` is the
// signal.
inline std::optional<Count> step(pid_t pid, int& killed_by) {
    Count count;
    int signal = 0;
    for (;;) {
        if (ptrace(PTRACE_SINGLESTEP, pid, nullptr, signal) != 0) {
            end(pid);
            return std::nullopt;
        }
        int status;
        if (waitpid(pid, &status, 0) != pid) {
            end(pid);
            return std::nullopt;
        }
        // The step that made the call of the exec or the exit ends in no trap of its own.
        if (is_exec_event(status)) {
            ++count.instructions;
            count.handed_over = true;
            end(pid);
            return count;
        }
        if (WIFEXITED(status)) {
            ++count.instructions;
            count.exit_status = WEXITSTATUS(status);
            return count;
        }
        if (!WIFSTOPPED(status)) {
            killed_by = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            return std::nullopt;
        }
        // A signal of its own is delivered on the next step; a trap is one instruction done.
        signal = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
        if (signal == 0 && ++count.instructions > STEP_LIMIT) {
            end(pid);
            return std::nullopt;
        }
    }
}

}  // namespace detail

// Starts `program` with exactly `arguments` (argv[0] included) and `environment`, and counts
// its instructions. Nothing when it could not be started or traced, or when it outlived the
// time limit; then `failure`, when given, says which.
inline std::optional<Count> count(const std::filesystem::path& program,
                                  std::vector<std::string> arguments,
                                  std::vector<std::string> environment,
                                  std::string* failure = nullptr) {
    const auto failed = [&](const std::string& why) -> std::optional<Count> {
        if (failure != nullptr) {
            *failure = why;
        }
        return std::nullopt;
    };
    const std::string name = program.string();
    std::vector<char*> argument_vector = detail::pointers_to(arguments);
    std::vector<char*> environment_vector = detail::pointers_to(environment);
    const int null_device = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null_device < 0) {
        return failed("cannot open /dev/null");
    }
    const detail::PinnedToThisProcessor pinned;
    const pid_t pid = fork();
    if (pid == 0) {
        detail::become_traced(name.c_str(), argument_vector.data(), environment_vector.data(),
                              null_device);
    }
    close(null_device);
    if (pid < 0) {
        return failed("cannot fork");
    }
    // The child stops with SIGTRAP after its execve, before its first instruction.
    int status;
    if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP) {
        if (WIFSTOPPED(status)) {
            detail::end(pid);
        }
        return failed(name + " did not stop at its exec under ptrace");
    }
    if (ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL) != 0) {
        detail::end(pid);
        return failed("cannot set the ptrace options");
    }
    int killed_by = 0;
    std::optional<Count> counted = detail::step(pid, killed_by);
    if (killed_by == SIGALRM) {
        return failed(name + " was still running after " + std::to_string(TIME_LIMIT_SECONDS) +
                      " s of single-stepping, and its alarm ended it");
    }
    if (!counted) {
        return failed(name +
                      " could not be stepped to its exec or exit (killed by a signal, or "
                      "more than " +
                      std::to_string(STEP_LIMIT) + " steps)");
    }
    return counted;
}

}  // namespace vorn::instruction_count
