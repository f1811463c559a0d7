#include "spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "default_dispositions.hpp"

extern char** environ;

namespace vorn::testing {

namespace {

std::string read_descriptor(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t count = pread(fd, buffer, sizeof buffer, at);
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
}

}  // namespace

std::vector<std::string> current_environment() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    return environment;
}

namespace {

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> vector;
    for (std::string& string : strings) {
        vector.push_back(string.data());
    }
    vector.push_back(nullptr);
    return vector;
}

// What the child sends back through the error pipe when it could not start the program: the step
// that failed and its errno.
struct ChildFailure {
    int step;
    int error;
};

// The steps of a child's set-up, in the order it takes them; `executing` is the program's own
// exec, whose failure may be what a test looks for.
enum Step : int {
    executing,
    moving_the_error_pipe,
    opening_standard_input,
    changing_the_working_directory,
    opening_standard_error,
    placing_the_descriptors,
    setting_a_limit,
};

const char* step_name(int step) {
    switch (step) {
        case moving_the_error_pipe:
            return "moving its error pipe above the descriptors it sets up";
        case opening_standard_input:
            return "opening /dev/null as standard input";
        case changing_the_working_directory:
            return "changing the working directory";
        case opening_standard_error:
            return "opening standard error";
        case placing_the_descriptors:
            return "placing the descriptors the test gives";
        case setting_a_limit:
            return "setting a resource limit (the inherited hard limit may be lower)";
        default:
            return "executing the program";
    }
}

[[noreturn]] void report_and_exit(int error_pipe, int step) {
    const ChildFailure failure{step, errno};
    (void)!write(error_pipe, &failure, sizeof failure);
    _exit(127);
}

// The lowest number the error pipe may take: above every descriptor the child sets up, so that
// none of them lands on it.
int above_the_descriptors_set_up(const Start& start) {
    int highest = 2;
    for (const auto& [own, given] : start.descriptors) {
        highest = std::max(highest, given);
    }
    return highest + 1;
}

// Everything here runs between fork and exec; a failure goes back to the parent as the step and
// its errno.
[[noreturn]] void become(const Start& start, int captured_error, int captured_output,
                         int error_pipe) {
    // A group of its own, so that a run that hangs can be ended with all it started.
    setpgid(0, 0);
    // The error pipe moves out of the way of the descriptors set up below, wherever the soft
    // limit of descriptors lets it: it closes itself at the exec.
    if (const int lowest = above_the_descriptors_set_up(start); error_pipe < lowest) {
        const int moved = fcntl(error_pipe, F_DUPFD_CLOEXEC, lowest);
        if (moved < 0) {
            report_and_exit(error_pipe, moving_the_error_pipe);
        }
        error_pipe = moved;
    }
    const auto fail = [error_pipe](Step step) { report_and_exit(error_pipe, step); };
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : start.blocked_signals) {
        sigaddset(&blocked, signal);
    }
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // Every disposition starts at its default but those the test ignores: whoever started the
    // tests (nohup, a shell's trap, a background job, a service manager, GNU make) may have left
    // signals ignored, and an ignored signal stays ignored across the exec.
    default_every_disposition();
    for (int ignored : start.ignored_signals) {
        ::signal(ignored, SIG_IGN);
    }
    if (!start.working_directory.empty() && chdir(start.working_directory.c_str()) != 0) {
        fail(changing_the_working_directory);
    }
    // Standard input is the same for every run, whatever the tests themselves were started with
    // (a terminal, a closed descriptor).
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || dup2(input, 0) < 0 || fcntl(0, F_SETFD, 0) < 0) {
        fail(opening_standard_input);
    }
    int error_target = captured_error;
    if (start.standard_error == StandardError::dev_full) {
        error_target = open("/dev/full", O_WRONLY);
    } else if (start.standard_error == StandardError::read_only) {
        error_target = open("/dev/null", O_RDONLY);
    } else if (start.standard_error == StandardError::pipe_without_reader) {
        int ends[2];
        if (pipe(ends) != 0) {
            fail(opening_standard_error);
        }
        close(ends[0]);
        error_target = ends[1];
    }
    if (error_target < 0 || dup2(error_target, 2) < 0 || dup2(captured_output, 1) < 0) {
        fail(opening_standard_error);
    }
    for (const auto& [own, given] : start.descriptors) {
        if (dup2(own, given) < 0) {
            fail(placing_the_descriptors);
        }
    }
    // Only what the test sets up reaches the program, not what the test runner inherited.
    close_range(3, static_cast<unsigned>(error_pipe) - 1, 0);
    close_range(static_cast<unsigned>(error_pipe) + 1, ~0U, 0);
    for (const auto& [resource, limit] : start.limits) {
        if (setrlimit(resource, &limit) != 0) {
            fail(setting_a_limit);
        }
    }
    if (start.prepare) {
        start.prepare();
    }
    for (int fd : start.closed_descriptors) {
        close(fd);
    }
    std::vector<std::string> arguments = start.arguments;
    std::vector<std::string> environment = start.environment.value_or(current_environment());
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    if (start.search_path) {
        // execvpe searches the PATH of the caller, not that of the new environment.
        for (const std::string& variable : environment) {
            if (variable.starts_with("PATH=")) {
                setenv("PATH", variable.c_str() + 5, 1);
            }
        }
        execvpe(start.program.c_str(), argv.data(), envp.data());
    } else {
        execve(start.program.c_str(), argv.data(), envp.data());
    }
    report_and_exit(error_pipe, executing);
}

}  // namespace

std::string output_of(const std::string& command, int time_limit_seconds) {
    Start start;
    start.program = "/bin/sh";
    start.arguments = {"sh", "-c", command};
    start.time_limit_seconds = time_limit_seconds;
    const End end = run(start);
    EXPECT_EQ(end.exit_status, 0) << command << "\n" << end.standard_output << end.standard_error;
    return end.standard_output;
}

namespace {

// Waits for the child until the time limit, counted from the fork: the prepare step is part of
// the run, and a prepare that hangs is ended like a program that hangs. Returns the wait status,
// or the errno of a wait that failed.
struct Waited {
    int status = 0;
    int error = 0;
    bool timed_out = false;
};

Waited wait_within(pid_t pid, int time_limit_seconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    Waited waited;
    for (;;) {
        const pid_t ended = waitpid(pid, &waited.status, waited.timed_out ? 0 : WNOHANG);
        if (ended == pid) {
            return waited;
        }
        if (ended < 0 && errno != EINTR) {
            waited.error = errno;
            return waited;
        }
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waited.timed_out = true;
        } else if (ended == 0) {
            usleep(5000);
        }
    }
}

// A set-up that failed is the harness's failure, never the program's; an exec that failed is
// the test's to judge only where the test says it may fail.
void report_child_failure(const Start& start, const ChildFailure& failure, End& end) {
    if (failure.step != executing) {
        ADD_FAILURE() << "the test could not set up the start of " << start.program << ": "
                      << step_name(failure.step) << " failed: " << std::strerror(failure.error);
        return;
    }
    end.exec_error = failure.error;
    if (!start.exec_may_fail) {
        ADD_FAILURE() << "cannot execute " << start.program << ": " << std::strerror(failure.error);
    }
}

}  // namespace

End run(const Start& start) {
    const int captured_error = memfd_create("stderr", MFD_CLOEXEC);
    const int captured_output = memfd_create("stdout", MFD_CLOEXEC);
    // Read only once the child has ended, when it holds either the errno of a start that failed
    // or nothing; non-blocking, since whatever the prepare step left running may hold it open.
    int error_pipe[2];
    if (captured_error < 0 || captured_output < 0 ||
        pipe2(error_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot prepare the descriptors of a run");
    }
    End end;
    const pid_t pid = fork();
    if (pid == 0) {
        become(start, captured_error, captured_output, error_pipe[1]);
    }
    close(error_pipe[1]);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << start.program << ": fork: " << std::strerror(errno);
    } else {
        // Both sides set the group, so that it stands before the limit can end it.
        setpgid(pid, pid);
        end.pid = pid;
        const Waited waited = wait_within(pid, start.time_limit_seconds);
        end.timed_out = waited.timed_out;
        if (waited.error != 0) {
            ADD_FAILURE() << "cannot learn how " << start.program
                          << " ended: waitpid: " << std::strerror(waited.error);
        } else if (WIFEXITED(waited.status)) {
            end.exit_status = WEXITSTATUS(waited.status);
        } else if (WIFSIGNALED(waited.status)) {
            end.signal = WTERMSIG(waited.status);
        }
        ChildFailure failure{};
        if (read(error_pipe[0], &failure, sizeof failure) == sizeof failure) {
            report_child_failure(start, failure, end);
        }
        if (end.timed_out) {
            ADD_FAILURE() << start.program << " was still running after its limit of "
                          << start.time_limit_seconds << " s, and was ended with all it started";
        }
    }
    close(error_pipe[0]);
    end.standard_error = read_descriptor(captured_error);
    end.standard_output = read_descriptor(captured_output);
    close(captured_error);
    close(captured_output);
    return end;
}

Start with_arguments_of_size(Start start, std::size_t size) {
    constexpr std::size_t PIECE = 64 * 1024;
    for (std::size_t left = size; left > 0; left -= std::min(left, PIECE)) {
        start.arguments.push_back(std::string(std::min(left, PIECE), 'a'));
    }
    start.environment = std::vector<std::string>{};
    start.limits = {{RLIMIT_STACK, rlimit{8 << 20, 8 << 20}}};
    // Too large, the kernel refuses it: what a test of the limit looks for.
    start.exec_may_fail = true;
    return start;
}

std::size_t largest_arguments_that_fit(const Start& start) {
    std::size_t fits = 1, too_large = 4 << 20;
    while (too_large - fits > 1) {
        const std::size_t middle = (fits + too_large) / 2;
        (run(with_arguments_of_size(start, middle)).exec_error == E2BIG ? too_large : fits) =
            middle;
    }
    return fits;
}

}  // namespace vorn::testing
