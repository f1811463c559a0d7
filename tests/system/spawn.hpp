// Starting a program from a test in a chosen process state, and how it ended: its status or
// signal, and what it wrote.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::testing {

enum class StandardError {
    captured,             // a file that the test reads back
    dev_full,             // every write fails with ENOSPC
    read_only,            // open, but not for writing: writes fail with EBADF
    pipe_without_reader,  // writes raise SIGPIPE, or fail with EPIPE while it is ignored
};

// A run that takes longer has hung.
inline constexpr int RUN_TIME_LIMIT_SECONDS = 60;

// How to start a program: its argument vector and the state it starts in.
struct Start {
    std::filesystem::path program;
    std::vector<std::string> arguments;                   // argv[0] included
    std::optional<std::vector<std::string>> environment;  // the test's own when unset
    bool search_path = false;                             // find `program` through PATH
    std::filesystem::path working_directory;              // the test's own when empty
    StandardError standard_error = StandardError::captured;
    std::vector<int> ignored_signals;
    std::vector<int> blocked_signals;
    std::vector<std::pair<int, rlimit>> limits;
    std::vector<int> closed_descriptors;
    // Descriptors of the test's own that the program gets under another number: (the test's, the
    // program's). They take the place of what `standard_error` and the captured output would
    // put there.
    std::vector<std::pair<int, int>> descriptors;
    std::function<void()> prepare;  // runs in the child last, just before the exec
    // A run that could loop gets a shorter limit, so that a loop fails fast. A run that outlives
    // its limit fails the test.
    int time_limit_seconds = RUN_TIME_LIMIT_SECONDS;
    // An exec that fails is a failure of the test unless the test looks for it.
    bool exec_may_fail = false;
};

struct End {
    pid_t pid = 0;
    int exit_status = -1;    // -1 unless the process exited
    int signal = 0;          // the signal that killed it, if one did
    int exec_error = 0;      // errno when the test could not even start the program
    bool timed_out = false;  // killed after its time limit, with everything it started
    std::string standard_error;
    std::string standard_output;
};

End run(const Start& start);

// `start` with `size` bytes of arguments added, an empty environment and the stack limit fixed at
// 8 MiB, which sets the kernel's limit on arguments. The bytes come in arguments of 64 KiB at
// most, since no single one may exceed 128 KiB.
Start with_arguments_of_size(Start start, std::size_t size);

// The largest size of arguments that `with_arguments_of_size` may add to `start` before the
// kernel refuses to execute it with E2BIG, found by bisection.
std::size_t largest_arguments_that_fit(const Start& start);

// A tool that the tests start, a build among them, ends within this or has hung.
inline constexpr int TOOL_TIME_LIMIT_SECONDS = 600;

// Runs a shell command and returns what it printed to standard output; a command that fails, or
// outlives its limit, fails the test with what it printed to both.
std::string output_of(const std::string& command, int time_limit_seconds = TOOL_TIME_LIMIT_SECONDS);

// The test's own environment.
std::vector<std::string> current_environment();

}  // namespace vorn::testing
