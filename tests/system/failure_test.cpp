// A launch that fails: the exact failure line, written whole in one write, and how the launcher
// ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <thread>

#include "harness.hpp"
#include "stack_trace_frames.hpp"

extern char** environ;

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

TEST(FailureLine, SaysWhenProcIsNotMounted) {
    SKIP_UNLESS_PROC_CAN_BE_REMOVED();
    Installation installation;
    Start start = launch(installation);
    start.prepare = without_proc;
    const Traced traced = trace(start, {"-e", "trace=write"});
    const std::string line = failure_line(NO_PROC_MESSAGE);
    EXPECT_EQ(traced.end.exit_status, 126);
    EXPECT_EQ(stderr_writes(traced.calls), std::vector{line});
    EXPECT_EQ(traced.end.standard_error, line);
    EXPECT_FALSE(installation.target_ran());
}

TEST(FailureLine, CarriesE2bigWhenTheTargetsArgumentsDoNotFit) {
    // The target's argument vector is the launcher's with a longer argv[0], its full path. Find
    // the largest argument with which the launcher itself still starts: the target then cannot.
    Installation installation;
    Start start = launch(installation);
    start.arguments = {std::string(1, 'v')};
    const End end = run(with_arguments_of_size(start, largest_arguments_that_fit(start)));
    EXPECT_EQ(end.exit_status, 126);
    EXPECT_EQ(end.standard_error, os_error_line(E2BIG));
}

// A launch with no target there, its writes traced, with standard error as given.
Traced failing_launch_with(StandardError standard_error,
                           std::optional<std::vector<std::string>> environment = std::nullopt) {
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.standard_error = standard_error;
    start.environment = environment;
    return trace(start, {"-e", "trace=write"});
}

TEST(FailureLine, StandardErrorOnDevFullEndsWith101AfterTwoWrites) {
    // The line is refused, then the diagnostic; nothing more is tried, not even a stack trace
    // that was asked for.
    for (const std::vector<std::string>& environment :
         {std::vector<std::string>{}, std::vector<std::string>{"VORN_CLI_BACKTRACE=1"}}) {
        const std::string setting = ::testing::PrintToString(environment);
        const Traced traced = failing_launch_with(StandardError::dev_full, environment);
        EXPECT_EQ(traced.end.exit_status, 101) << setting;
        const std::vector<Call> writes = calls_named(traced.calls, "write");
        const std::vector<std::string> attempted = stderr_writes(traced.calls);
        ASSERT_EQ(attempted.size(), 2u) << setting << ::testing::PrintToString(attempted);
        EXPECT_EQ(attempted[0], NO_TARGET) << setting;
        const std::optional<Diagnostic> diagnostic =
            parse_diagnostic(attempted[1], environment.empty() ? Closing::hint : Closing::none);
        ASSERT_TRUE(diagnostic) << setting << attempted[1];
        EXPECT_EQ(diagnostic->message, PRINTING_FAILED + os_error_text(ENOSPC));
        for (const Call& write : writes) {
            EXPECT_TRUE(write.result.starts_with("-1 ENOSPC")) << setting << write.result;
        }
    }
}

TEST(FailureLine, StandardErrorOpenOnlyForReadingEndsWith126InSilence) {
    const Traced traced = failing_launch_with(StandardError::read_only);
    EXPECT_EQ(traced.end.exit_status, 126);
    // The one write is refused, and the refusal counts as written.
    EXPECT_EQ(stderr_writes(traced.calls), std::vector{NO_TARGET});
    const std::vector<Call> writes = calls_named(traced.calls, "write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].result.starts_with("-1 EBADF")) << writes[0].result;
    EXPECT_EQ(traced.end.standard_error, "");
}

TEST(FailureLine, StandardErrorClosedAtStartEndsWith126InSilence) {
    // The closed descriptor is repaired onto /dev/null, which takes the line whole: nothing is
    // shown, and the launch fails as any other.
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.closed_descriptors = {2};
    const Traced traced = trace(start, {"-e", "trace=write"});
    EXPECT_EQ(traced.end.exit_status, 126);
    EXPECT_EQ(stderr_writes(traced.calls), std::vector{NO_TARGET});
    const std::vector<Call> writes = calls_named(traced.calls, "write");
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].result, std::to_string(NO_TARGET.size()));
    EXPECT_EQ(traced.end.standard_error, "");
    EXPECT_EQ(traced.end.standard_output, "");
}

// Reads a pipe until every writer is gone.
std::string drained(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t count; (count = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

TEST(FailureLine, LaunchersSharingOnePipeWriteOnlyWholeLines) {
    // As under `xargs -P 64` or `make -j`: many failing launches at once, one standard error.
    constexpr int AT_ONCE = 64;
    constexpr int IN_ALL = 640;
    Installation installation;
    fs::remove(installation.target());
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    std::string collected;
    std::thread reader([&] { collected = drained(ends[0]); });
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
    const std::string program = installation.launcher().string();
    char* argv[] = {const_cast<char*>("vorn-cli"), nullptr};
    // Every launch ends by the time limit, or the rest are killed and the test fails.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(RUN_TIME_LIMIT_SECONDS);
    std::set<pid_t> running;
    int started = 0, failed_as_intended = 0;
    bool hung = false;
    while (started < IN_ALL || !running.empty()) {
        if (started < IN_ALL && running.size() < AT_ONCE) {
            pid_t pid;
            ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
            ++started;
            running.insert(pid);
            continue;
        }
        int status;
        const pid_t ended = waitpid(-1, &status, WNOHANG);
        ASSERT_GE(ended, 0) << std::strerror(errno);
        if (ended > 0) {
            running.erase(ended);
            failed_as_intended += WIFEXITED(status) && WEXITSTATUS(status) == 126;
        } else if (std::chrono::steady_clock::now() < deadline) {
            usleep(1000);
        } else {
            hung = true;
            for (const pid_t pid : running) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
            }
            running.clear();
            started = IN_ALL;
        }
    }
    EXPECT_FALSE(hung) << "launches still running after " << RUN_TIME_LIMIT_SECONDS
                       << " s were killed";
    posix_spawn_file_actions_destroy(&actions);
    close(ends[1]);
    reader.join();
    close(ends[0]);
    EXPECT_EQ(failed_as_intended, IN_ALL);
    EXPECT_TRUE(collected.ends_with('\n'));
    std::istringstream lines(collected);
    int whole = 0;
    std::vector<std::string> broken;
    for (std::string line; std::getline(lines, line);) {
        if (line + "\n" == NO_TARGET) {
            ++whole;
        } else if (broken.size() < 5) {
            broken.push_back(line);
        }
    }
    EXPECT_EQ(whole, IN_ALL) << "lines that are not the failure line, the first few: "
                             << ::testing::PrintToString(broken);
}

TEST(FailureLine, ANearlyFullPipeThatCannotTakeTheLineGetsNoFragmentOfIt) {
    // A non-blocking pipe takes a write of up to PIPE_BUF bytes whole or not at all: with less
    // room than the line, the line and then the diagnostic are refused with EAGAIN.
    constexpr std::size_t ROOM = 40;
    ASSERT_LT(ROOM, NO_TARGET.size());
    Installation installation;
    fs::remove(installation.target());
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    const auto capacity = static_cast<std::size_t>(fcntl(ends[1], F_GETPIPE_SZ));
    std::string filling;
    for (std::size_t left = capacity - ROOM; left > 0;) {
        const std::string page(std::min<std::size_t>(left, 4096), 'x');
        ASSERT_EQ(write(ends[1], page.data(), page.size()), static_cast<ssize_t>(page.size()));
        filling += page;
        left -= page.size();
    }
    Start start = launch(installation);
    start.descriptors = {{ends[1], 2}};
    const End end = run(start);
    close(ends[1]);
    fcntl(ends[0], F_SETFL, 0);
    const std::string received = drained(ends[0]);
    close(ends[0]);
    EXPECT_EQ(end.exit_status, 101);
    EXPECT_EQ(received.size(), filling.size());
    EXPECT_EQ(received.substr(std::min(received.size(), filling.size())), "");
}

TEST(FailureLine, AShortWriteGoesOnWithTheRestAndThenItsFailureEndsWith101) {
    // Standard error a file that may grow to 20 bytes only: the line's one write takes 20 of
    // its bytes, the write of the rest fails with EFBIG, and so does the diagnostic.
    constexpr std::size_t ALLOWED = 20;
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.ignored_signals = {SIGXFSZ};
    start.limits = {{RLIMIT_FSIZE, rlimit{ALLOWED, RLIM_INFINITY}}};
    const Traced traced = trace(start, {"-e", "trace=write"});
    EXPECT_EQ(traced.end.exit_status, 101);
    EXPECT_EQ(traced.end.standard_error, NO_TARGET.substr(0, ALLOWED));
    const std::vector<Call> writes = calls_named(traced.calls, "write");
    const std::vector<std::string> attempted = stderr_writes(traced.calls);
    ASSERT_EQ(attempted.size(), 3u) << ::testing::PrintToString(attempted);
    EXPECT_EQ(attempted[0], NO_TARGET);
    EXPECT_EQ(writes[0].result, std::to_string(ALLOWED));
    EXPECT_EQ(attempted[1], NO_TARGET.substr(ALLOWED));
    const std::optional<Diagnostic> diagnostic = parse_diagnostic(attempted[2]);
    ASSERT_TRUE(diagnostic) << attempted[2];
    EXPECT_EQ(diagnostic->message, PRINTING_FAILED + os_error_text(EFBIG));
}

// A failing launch whose line is refused (EIO) but whose later writes get through.
Traced launch_with_the_line_refused(std::vector<std::string> environment) {
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.environment = environment;
    return trace_with_the_line_refused(start);
}

TEST(InternalFailure, ShowsWhereItFailedAndHowToGetAStackTraceInOneWrite) {
    const Traced traced = launch_with_the_line_refused({});
    EXPECT_EQ(traced.end.exit_status, 101);
    const std::string& text = traced.end.standard_error;
    const std::vector<std::string> attempted = stderr_writes(traced.calls);
    ASSERT_EQ(attempted.size(), 2u) << ::testing::PrintToString(attempted);
    EXPECT_EQ(attempted[0], NO_TARGET);
    EXPECT_EQ(attempted[1], text);
    const std::optional<Diagnostic> diagnostic = parse_diagnostic(text);
    ASSERT_TRUE(diagnostic) << text;
    EXPECT_EQ(diagnostic->message, PRINTING_FAILED + os_error_text(EIO));
    // The header names the call that gave up on the failed write, wherever it lies: a file of
    // launcher/, from the top of the checkout, or from "." where the builder maps it there.
    const std::string& file = diagnostic->file;
    EXPECT_TRUE(file.starts_with("launcher/") || file.starts_with("./launcher/")) << file;
    EXPECT_TRUE(names_a_call_to_fail(*diagnostic))
        << diagnostic->file << ":" << diagnostic->line << " is \""
        << source_line(diagnostic->file, diagnostic->line) << "\"";
}

TEST(InternalFailure, PrintsAStackTraceOnlyWhenAskedTo) {
    // Set to anything but "0" asks for one, the empty text included, and so does a text that
    // only begins with "0"; the closing line, which tells how to ask, comes only when none was
    // asked for, and the trace follows the message.
    const struct {
        std::vector<std::string> environment;
        bool wanted;
    } cases[] = {
        {{}, false},
        {{"VORN_CLI_BACKTRACE=0"}, false},
        {{"VORN_CLI_BACKTRACE=1"}, true},
        {{"VORN_CLI_BACKTRACE=full"}, true},
        {{"VORN_CLI_BACKTRACE="}, true},
        {{"VORN_CLI_BACKTRACE=00"}, true},
        {{"VORN_CLI_BACKTRACE=01"}, true},
        {{"VORN_CLI_BACKTRACE=0x"}, true},
    };
    for (const auto& row : cases) {
        const std::string setting = ::testing::PrintToString(row.environment);
        const Traced traced = launch_with_the_line_refused(row.environment);
        EXPECT_EQ(traced.end.exit_status, 101) << setting;
        const std::string& text = traced.end.standard_error;
        const std::size_t trace_at = text.find("stack trace:\n  #0 ");
        EXPECT_EQ(trace_at != std::string::npos, row.wanted) << setting << "\n" << text;
        const std::string diagnostic = text.substr(0, trace_at);
        EXPECT_TRUE(parse_diagnostic(diagnostic, row.wanted ? Closing::none : Closing::hint))
            << setting << "\n"
            << text;
    }
}

TEST(InternalFailure, NumbersTheFramesOfAStackTraceInOrderOneWriteEach) {
    const Traced traced = launch_with_the_line_refused({"VORN_CLI_BACKTRACE=1"});
    EXPECT_EQ(traced.end.exit_status, 101);
    const std::string& text = traced.end.standard_error;
    const std::string heading = "stack trace:\n";
    const std::size_t at = text.find(heading);
    ASSERT_NE(at, std::string::npos) << text;
    ASSERT_TRUE(parse_diagnostic(text.substr(0, at), Closing::none)) << text;
    // Frame lines "  #N FILE+0xOFFSET ...", N counting from 0; the innermost frames lie in the
    // launcher itself.
    std::istringstream lines(text.substr(at + heading.size()));
    int frames = 0;
    bool in_launcher = false;
    const std::string launcher_file = traced.program + "+0x";
    for (std::string line; std::getline(lines, line); ++frames) {
        const std::string number = "  #" + std::to_string(frames) + " ";
        EXPECT_TRUE(line.starts_with(number)) << "frame " << frames << ": " << line;
        in_launcher = in_launcher || line.find(" " + launcher_file) != std::string::npos;
    }
    EXPECT_GE(frames, 2) << text;
    EXPECT_TRUE(in_launcher) << "no frame in " << launcher_file << "\n" << text;
    // After the diagnostic every write is one whole line.
    const std::vector<std::string> attempted = stderr_writes(traced.calls);
    ASSERT_GE(attempted.size(), 2u);
    for (std::size_t i = 2; i < attempted.size(); ++i) {
        EXPECT_TRUE(attempted[i].ends_with('\n') &&
                    attempted[i].find('\n') == attempted[i].size() - 1)
            << ::testing::PrintToString(attempted[i]);
    }
}

TEST(InternalFailure, EachFrameOfAStackTraceResolvesToTheLineOfItsCall) {
    // The failure line refused: from main to the trace, each function and the line in it that
    // calls the next (stack_trace_frames.cpp).
    // The launcher file has to outlive the run, for addr2line to read it.
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.environment = {"VORN_CLI_BACKTRACE=1"};
    const Traced traced = trace_with_the_line_refused(start);
    ASSERT_EQ(traced.end.exit_status, 101);
    const FramesResolved frames =
        resolve_frames(ADDR2LINE_PATH, traced.program, traced.end.standard_error);
    EXPECT_EQ(frames.fault, "") << traced.end.standard_error;
    EXPECT_GE(frames.on_the_way, 3u) << traced.end.standard_error;
    EXPECT_TRUE(frames.reached_main) << traced.end.standard_error;
}

}  // namespace
}  // namespace vorn::testing
