// A launch that fails: the exact failure line, piece by piece, and how the launcher ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

using Pieces = std::vector<std::string>;

Pieces message_line(const std::string& message) {
    return {"vorn-cli: failed to launch ", "vorn", ": ", message, "\n"};
}

struct Failing {
    const char* description;
    std::function<void(const Installation&, Start&)> arrange;
    Pieces line;
};

TEST(FailureLine, NamesTheErrorInEightOrFivePiecesAndEndsWith126) {
    const Failing cases[] = {
        {"no file named vorn", [](const Installation& i, Start&) { fs::remove(i.target()); },
         failure_pieces(ENOENT)},
        {"a vorn that may not be executed",
         [](const Installation& i, Start&) { fs::permissions(i.target(), fs::perms::owner_read); },
         failure_pieces(EACCES)},
        {"a directory named vorn",
         [](const Installation& i, Start&) {
             fs::remove(i.target());
             fs::create_directory(i.target());
         },
         failure_pieces(EACCES)},
        {"a launcher that is itself named vorn",
         [](const Installation& i, Start& start) {
             fs::remove(i.target());
             fs::rename(i.launcher(), i.target());
             start.program = i.target();
         },
         message_line("target is the launcher itself")},
    };
    for (const Failing& failing : cases) {
        Installation installation;
        Start start = launch(installation, {"an argument"});
        failing.arrange(installation, start);
        const Traced traced = trace(start, {"-e", "trace=write"});
        EXPECT_EQ(traced.end.exit_status, 126) << failing.description;
        EXPECT_EQ(stderr_writes(traced.calls), failing.line) << failing.description;
        EXPECT_EQ(traced.end.standard_error, joined(failing.line)) << failing.description;
        EXPECT_EQ(traced.end.standard_output, "") << failing.description;
        EXPECT_FALSE(installation.target_ran()) << failing.description;
    }
}

TEST(FailureLine, SaysWhenProcIsNotMounted) {
    SKIP_UNLESS_PROC_CAN_BE_REMOVED();
    Installation installation;
    Start start = launch(installation);
    start.prepare = without_proc;
    const Traced traced = trace(start, {"-e", "trace=write"});
    const Pieces line = message_line("no /proc/self/exe available. Is /proc mounted?");
    EXPECT_EQ(traced.end.exit_status, 126);
    EXPECT_EQ(stderr_writes(traced.calls), line);
    EXPECT_EQ(traced.end.standard_error, joined(line));
    EXPECT_FALSE(installation.target_ran());
}

TEST(FailureLine, CarriesE2bigWhenTheTargetsArgumentsDoNotFit) {
    // The target's argument vector is the launcher's with a longer argv[0], its full path. Find
    // the largest argument with which the launcher itself still starts: the target then cannot.
    Installation installation;
    // The arguments come in pieces, since no single one may exceed 128 KiB, and the stack
    // limit, which sets the kernel's limit, is fixed at 8 MiB.
    const auto start_with = [&](std::size_t size) {
        Start start = launch(installation);
        start.arguments = {std::string(1, 'v')};
        for (std::size_t left = size; left > 0; left -= std::min<std::size_t>(left, 65536)) {
            start.arguments.push_back(std::string(std::min<std::size_t>(left, 65536), 'a'));
        }
        start.environment = std::vector<std::string>{};
        start.limits = {{RLIMIT_STACK, rlimit{8 << 20, 8 << 20}}};
        return run(start);
    };
    std::size_t fits = 1, too_large = 4 << 20;
    while (too_large - fits > 1) {
        const std::size_t middle = (fits + too_large) / 2;
        (start_with(middle).exec_error == E2BIG ? too_large : fits) = middle;
    }
    const End end = start_with(fits);
    EXPECT_EQ(end.exit_status, 126);
    EXPECT_EQ(end.standard_error, joined(failure_pieces(E2BIG)));
}

// A launch with no target there, its writes traced, with standard error as given.
Traced failing_launch_with(StandardError standard_error) {
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.standard_error = standard_error;
    return trace(start, {"-e", "trace=write"});
}

TEST(FailureLine, StandardErrorOnDevFullEndsWith101) {
    const Traced traced = failing_launch_with(StandardError::dev_full);
    EXPECT_EQ(traced.end.exit_status, 101);
    const Pieces attempted = stderr_writes(traced.calls);
    ASSERT_FALSE(attempted.empty());
    // The line stops at its first piece; the diagnostic that follows is lost the same way.
    EXPECT_EQ(attempted[0], "vorn-cli: failed to launch ");
    EXPECT_NE(joined(attempted).find("\nfailed printing to stderr: No space left on device (os "
                                     "error 28)\n"),
              std::string::npos);
}

TEST(FailureLine, StandardErrorOpenOnlyForReadingEndsWith126InSilence) {
    const Traced traced = failing_launch_with(StandardError::read_only);
    EXPECT_EQ(traced.end.exit_status, 126);
    // Every piece is still tried, and each refusal counts as written.
    EXPECT_EQ(stderr_writes(traced.calls), failure_pieces(ENOENT));
}

TEST(FailureLine, APipeWithoutReaderAfterAFailedExecKillsTheLauncherBySigpipe) {
    Installation installation;
    fs::remove(installation.target());
    Start start = launch(installation);
    start.standard_error = StandardError::pipe_without_reader;
    const End end = run(start);
    EXPECT_EQ(end.signal, SIGPIPE);
}

TEST(InternalFailure, ShowsWhereItFailedAndHowToGetAStackTrace) {
    Installation installation;
    fs::remove(installation.target());
    // The first piece of the failure line is refused; the diagnostic after it gets through.
    const Traced traced =
        trace(launch(installation), {"-e", "trace=write", "-e", "inject=write:error=EIO:when=1"});
    EXPECT_EQ(traced.end.exit_status, 101);
    const std::string& text = traced.end.standard_error;
    EXPECT_TRUE(
        text.starts_with("\nvorn-cli: internal failure in thread 'main' at "
                         "launcher/failure_report.cpp:"))
        << text;
    EXPECT_TRUE(
        text.ends_with("\nfailed printing to stderr: Input/output error (os error 5)\n"
                       "note: run with VORN_CLI_BACKTRACE=1 in the environment to print a "
                       "stack trace\n"))
        << text;
}

TEST(InternalFailure, PrintsAStackTraceOnlyWhenAskedTo) {
    for (const char* setting :
         {"", "VORN_CLI_BACKTRACE=0", "VORN_CLI_BACKTRACE=1", "VORN_CLI_BACKTRACE=full"}) {
        Installation installation;
        fs::remove(installation.target());
        Start start = launch(installation);
        start.environment = std::vector<std::string>{};
        if (*setting != '\0') {
            start.environment->push_back(setting);
        }
        const Traced traced =
            trace(start, {"-e", "trace=write", "-e", "inject=write:error=EIO:when=1"});
        EXPECT_EQ(traced.end.exit_status, 101) << setting;
        const bool wanted =
            std::string(setting).ends_with("=1") || std::string(setting).ends_with("full");
        const std::size_t trace_at = traced.end.standard_error.find("stack trace:\n  #0 ");
        EXPECT_EQ(trace_at != std::string::npos, wanted) << setting << "\n"
                                                         << traced.end.standard_error;
    }
}

}  // namespace
}  // namespace vorn::testing
