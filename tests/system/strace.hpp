// Running a program under strace: its system calls as strace prints them, taken apart, and
// faults injected into them with strace's inject= expressions.
#pragma once

#include <string>
#include <vector>

#include "spawn.hpp"

namespace vorn::testing {

// One system call as strace printed it, with strings as \x escapes.
struct Call {
    std::string name;
    std::string arguments;
    std::string result;
};

struct Traced {
    std::string program;  // what was traced
    End end;
    std::vector<Call> calls;
};

// Runs `start` under `strace -f` with the given options (such as "-e", "trace=write"). Closed
// descriptors and a limit of descriptors or of the file size are set up between strace and the
// program, since strace would not survive them itself.
Traced trace(Start start, const std::vector<std::string>& options);

// Traces the writes of `start` with the first one refused (EIO): a failing launch's line, which
// ends in an internal failure, and whose later writes get through.
Traced trace_with_the_line_refused(Start start);

// The bytes of each write to descriptor 2, in order.
std::vector<std::string> stderr_writes(const std::vector<Call>& calls);

// The calls the traced program made: those after its own execve and up to the next one that
// succeeds, the target's, if there is one. A trace without the program's own execve fails the
// test.
std::vector<Call> launcher_calls(const Traced& traced);

// The calls named `name`.
std::vector<Call> calls_named(const std::vector<Call>& calls, const std::string& name);

// Which readlink call of its process, counted from 1 as strace's `when=` counts, is the
// launcher's own first read of its path. The C library may read the same link before the
// launcher runs; the launcher reads its path right after its one poll, so the first readlink
// after the poll is its own. Found by tracing one untouched launch.
int own_path_read_ordinal();

}  // namespace vorn::testing
