#include "strace.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "installation.hpp"
#include "launcher_build.hpp"
#include "text.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;

namespace {

Call parse_call(const std::string& line) {
    // "1234  name(arguments)   = result": the pid first under -f, padding before "=". Under -xx
    // every string is escaped, so " = " cannot stand inside the arguments.
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(', name);
    const std::size_t equals = line.rfind(" = ");
    if (name == std::string::npos || open == std::string::npos || equals == std::string::npos) {
        return {"", line, ""};
    }
    const std::size_t close = line.find_last_not_of(' ', equals);
    if (close == std::string::npos || close <= open || line[close] != ')') {
        return {"", line, ""};
    }
    return {line.substr(name, open - name), line.substr(open + 1, close - open - 1),
            line.substr(equals + 3)};
}

// The lines of strace's log, one a call. Under -f, a call that another thread's call interrupts
// is split in two lines, "PID name(arguments <unfinished ...>" and later "PID <... name
// resumed>rest": joined again here, where the call began. (qemu runs threads of its own.)
std::vector<std::string> joined_calls(const std::string& log) {
    const std::string unfinished = " <unfinished ...>";
    std::vector<std::string> lines;
    std::map<std::string, std::size_t> begun;  // by pid: the line of its unfinished call
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::string pid = line.substr(0, line.find(' '));
        const std::size_t rest = line.find_first_not_of(' ', pid.size());
        const std::size_t resumed = line.find(" resumed>");
        if (line.ends_with(unfinished)) {
            begun[pid] = lines.size();
            lines.push_back(line.substr(0, line.size() - unfinished.size()));
        } else if (rest != std::string::npos && line.compare(rest, 5, "<... ") == 0 &&
                   resumed != std::string::npos && begun.contains(pid)) {
            lines[begun[pid]] += line.substr(resumed + 9);
            begun.erase(pid);
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

Traced trace(Start start, const std::vector<std::string>& options) {
    std::string log_name = (fs::temp_directory_path() / "vorn-cli-strace.XXXXXX").string();
    const int log = mkstemp(log_name.data());
    if (log < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    close(log);
    std::vector<std::string> arguments = {"strace", "-f",    "-qq", "-xx",
                                          "-s",     "65536", "-o",  log_name};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--");
    Traced traced;
    traced.program = start.program.string();
    // strace would not survive these limits itself: too few descriptors, or a log file that
    // may not grow.
    const auto for_the_program_only = [](const auto& limit) {
        return limit.first == RLIMIT_NOFILE || limit.first == RLIMIT_FSIZE;
    };
    if (!start.closed_descriptors.empty() ||
        std::any_of(start.limits.begin(), start.limits.end(), for_the_program_only)) {
        arguments.push_back(EXEC_WITH_PATH);
        for (int fd : start.closed_descriptors) {
            arguments.insert(arguments.end(), {"-c", std::to_string(fd)});
        }
        for (const auto& [resource, limit] : start.limits) {
            if (for_the_program_only(std::pair{resource, limit})) {
                arguments.insert(arguments.end(), {resource == RLIMIT_NOFILE ? "-n" : "-f",
                                                   std::to_string(limit.rlim_cur)});
            }
        }
        std::erase_if(start.limits, for_the_program_only);
        start.closed_descriptors.clear();
        arguments.push_back("--");
        arguments.push_back(traced.program);
        arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    } else {
        arguments.push_back(traced.program);
        arguments.insert(arguments.end(),
                         start.arguments.begin() + (start.arguments.empty() ? 0 : 1),
                         start.arguments.end());
    }
    if (LAUNCHER_SANITIZED) {
        // LeakSanitizer cannot work under ptrace and would end the run with an error of its own.
        if (!start.environment) {
            start.environment = current_environment();
        }
        start.environment->push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    start.program = STRACE_PATH;
    start.arguments = arguments;
    start.search_path = false;
    traced.end = run(start);
    for (const std::string& line : joined_calls(read_file(log_name))) {
        traced.calls.push_back(parse_call(line));
    }
    fs::remove(log_name);
    return traced;
}

Traced trace_with_the_line_refused(Start start) {
    return trace(std::move(start), {"-e", "trace=write", "-e", "inject=write:error=EIO:when=1"});
}

std::vector<std::string> stderr_writes(const std::vector<Call>& calls) {
    std::vector<std::string> writes;
    for (const Call& call : calls_named(calls, "write")) {
        if (call.arguments.starts_with("2, \"")) {
            const std::size_t end = call.arguments.rfind('"');
            writes.push_back(unescape(call.arguments.substr(4, end - 4)));
        }
    }
    return writes;
}

std::vector<Call> launcher_calls(const Traced& traced) {
    const std::vector<Call>& calls = traced.calls;
    const auto is_exec = [](const Call& call) { return call.name == "execve"; };
    const std::string own_exec = "\"" + traced.program + "\"";
    const auto own = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
        return is_exec(call) && unescape(call.arguments).starts_with(own_exec);
    });
    if (own == calls.end()) {
        // Nothing found reads as nothing called, which is what most tests expect.
        ADD_FAILURE() << "no execve of " << own_exec << " in the trace of " << calls.size()
                      << " calls";
        return {};
    }
    // A refused execve leaves the launcher running.
    return {own + 1, std::find_if(own + 1, calls.end(), [&](const Call& call) {
                return is_exec(call) && call.result == "0";
            })};
}

std::vector<Call> calls_named(const std::vector<Call>& calls, const std::string& name) {
    std::vector<Call> named;
    for (const Call& call : calls) {
        if (call.name == name) {
            named.push_back(call);
        }
    }
    return named;
}

int own_path_read_ordinal() {
    Installation installation;
    const Traced traced = trace(launch(installation), {"-e", "trace=readlink,poll,execve"});
    EXPECT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    int readlinks = 0;
    bool polled = false;
    for (const Call& call : launcher_calls(traced)) {
        polled = polled || call.name == "poll";
        if (call.name == "readlink") {
            ++readlinks;
            if (polled) {
                return readlinks;
            }
        }
    }
    ADD_FAILURE() << "no readlink after the poll in an untouched launch";
    return 0;
}

}  // namespace vorn::testing
