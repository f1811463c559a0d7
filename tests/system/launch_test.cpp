// A successful launch: what the target receives, and that nothing else happens.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// Linux 5.18 and later turn an empty argument vector into one empty argument, so the launcher
// sees argv[0] "" and no argument after it. A count of zero itself is a unit test's case.
TEST(Launch, AnEmptyArgumentVectorArrivesAsOneEmptyNameAndGivesTheTargetPathAlone) {
    Installation installation;
    Start start = launch(installation);
    start.arguments.clear();
    const End end = run(start);
    // An assertion, not an expectation: the report read next comes from the target, so it means
    // nothing unless the launch succeeded.
    ASSERT_EQ(end.exit_status, 0) << end.standard_error;
    EXPECT_EQ(installation.report().arguments, target_arguments(installation, {}));
}

// An execve keeps the process id while a forked child gets a new one, so equal ids show that the
// launcher was replaced by the target and did not wait for it as a parent.
TEST(Launch, TheTargetRunsInTheSameProcess) {
    Installation installation;
    const End end = run(launch(installation));
    ASSERT_EQ(end.exit_status, 0);
    EXPECT_EQ(installation.report().pid, end.pid);
}

LABELLED_TEST(Launch, TheTargetsExitStatusIsTheResult, label::launch) {
    for (int status : {0, 1, 3, 125, 126, 127, 255}) {
        Installation installation;
        Start start = launch(installation);
        start.environment = {"PROBE_EXIT_STATUS=" + std::to_string(status)};
        EXPECT_EQ(run(start).exit_status, status);
    }
}

TEST(Launch, EnvironmentAndWorkingDirectoryPassUnchanged) {
    Installation installation;
    const fs::path elsewhere = installation.directory() / "elsewhere";
    fs::create_directories(elsewhere);
    Start start = launch(installation, {"relative/file"});
    start.working_directory = elsewhere;
    // A PATH without the launcher's directory plays no part, and odd bytes pass.
    const std::vector<std::string> environment = {"PATH=/nonexistent", "ONLY_FOR_THIS=1",
                                                  "EMPTY=", "BYTES=\xff\x01", "NO_EQUALS_SIGN"};
    start.environment = environment;
    ASSERT_EQ(run(start).exit_status, 0);
    const Report report = installation.report();
    // Comparing whole vectors also catches an entry added, dropped or moved, not only one that was
    // altered.
    EXPECT_EQ(report.environment, environment);
    EXPECT_EQ(report.working_directory, elsewhere.string());
}

TEST(Launch, InheritedDescriptorsStayAndCloseOnExecOnesGo) {
    Installation installation;
    Start start = launch(installation);
    start.prepare = [] {
        // dup2 clears close-on-exec on the copy, so 7 outlives both execs, while the descriptor
        // that open returned goes at the first.
        dup2(open("/dev/null", O_RDONLY | O_CLOEXEC), 7);
        // dup3 sets the flag on the copy again, so 8 must be gone from the target's report.
        dup3(open("/dev/null", O_WRONLY | O_CLOEXEC), 8, O_CLOEXEC);
    };
    ASSERT_EQ(run(start).exit_status, 0);
    const Report report = installation.report();
    ASSERT_TRUE(report.descriptors.contains(7));
    EXPECT_EQ(report.descriptors.at(7).target, "/dev/null");
    // The mask is needed because the status flags hold more than the access mode, and O_RDONLY is
    // 0 on Linux, which no single bit could show.
    EXPECT_EQ(report.descriptors.at(7).status_flags & O_ACCMODE, O_RDONLY);
    EXPECT_FALSE(report.descriptors.contains(8));
    // Nothing of the launcher's own is left open.
    for (const auto& [fd, descriptor] : report.descriptors) {
        EXPECT_TRUE(fd <= 2 || fd == 7) << "descriptor " << fd << " on " << descriptor.target;
    }
}

TEST(Launch, RedirectionsGivenToTheLauncherApplyToTheTarget) {
    Installation installation;
    Start start = launch(installation);
    const fs::path input = installation.directory() / "input";
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the launch.
    std::ofstream(input) << "in";
    start.prepare = [input] { dup2(open(input.c_str(), O_RDONLY | O_CLOEXEC), 0); };
    ASSERT_EQ(run(start).exit_status, 0);
    EXPECT_EQ(installation.report().descriptors.at(0).target, input.string());
}

TEST(Launch, SignalMaskAndIgnoredSignalsPassButSigpipeIsReset) {
    Installation installation;
    Start start = launch(installation);
    start.ignored_signals = {SIGHUP, SIGPIPE, SIGQUIT};
    start.blocked_signals = {SIGUSR1, SIGTERM};
    ASSERT_EQ(run(start).exit_status, 0);
    const Report report = installation.report();
    // Equality, not a bit test: SIGPIPE was ignored at the start and must be missing here, and no
    // other signal may have joined.
    EXPECT_EQ(report.ignored_signals, signal_bit(SIGHUP) | signal_bit(SIGQUIT));
    EXPECT_EQ(report.blocked_signals, signal_bit(SIGUSR1) | signal_bit(SIGTERM));
}

TEST(Launch, AShellScriptWithoutAnInterpreterLineRunsThroughTheShell) {
    Installation installation;
    // With the old target gone, the stream below creates a new file and does not write through
    // whatever stood there.
    fs::remove(installation.target());
    std::ofstream(installation.target()) << "echo \"$0|$1|$2\" > \"${0%/*}/report\"\n";
    fs::permissions(installation.target(), fs::perms::owner_all);
    Start start = launch(installation, {"a b", ""});
    ASSERT_EQ(run(start).exit_status, 0);
    std::ifstream report(installation.directory() / "report");
    std::string line;
    std::getline(report, line);
    // "a b" stays one argument, and the empty second one leaves nothing after the last bar.
    EXPECT_EQ(line, installation.target().string() + "|a b|");
}

LABELLED_TEST(Launch, WritesNothingAndMakesOnlyItsOwnFewCalls, label::budget) {
    if (LAUNCHER_SANITIZED) {
        SKIP_IN_THIS_BUILD()
            << "the sanitizer runtime opens and writes files of its own at start-up";
    }
    Installation installation;
    const Traced traced = trace(launch(installation), {"-e", "trace=write,open,openat,execve"});
    ASSERT_EQ(traced.end.exit_status, 0);
    // Between its own execve and the target's, the launcher neither opens nor writes anything.
    for (const Call& call : launcher_calls(traced)) {
        ADD_FAILURE() << "the launcher called " << call.name << "(" << unescape(call.arguments)
                      << ")";
    }
    const std::vector<Call> execs = calls_named(traced.calls, "execve");
    ASSERT_EQ(execs.size(), 2u);
    EXPECT_TRUE(unescape(execs[1].arguments).starts_with("\"" + installation.target().string()));
}

}  // namespace
}  // namespace vorn::testing
