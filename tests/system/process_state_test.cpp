// The state the launcher starts from: closed standard descriptors are repaired before anything
// else, whatever stands in the way, and SIGPIPE cannot kill the failure report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<int, int>>;

// The cast to int lets the result be compared with the int columns of the tables without mixing
// signed and unsigned.
int count(const std::vector<Call>& calls, const std::string& name) {
    return static_cast<int>(calls_named(calls, name).size());
}

// strace's names of the calls a descriptor check makes: fcntl, and fcntl64, which the C library
// of a 32-bit machine makes of every fcntl().
constexpr char CHECKS[] = "fcntl,fcntl64";

int checks_made(const std::vector<Call>& calls) {
    return count(calls, "fcntl") + count(calls, "fcntl64");
}

// Counts attempts, not successes: the result of the call is not looked at, so an open that was
// made to fail counts too. The arguments must end right after O_RDWR, so an open with further
// flags is not counted.
int opens_of_dev_null(const std::vector<Call>& calls) {
    int opens = 0;
    for (const Call& call : calls_named(calls, "openat")) {
        opens += unescape(call.arguments).ends_with("\"/dev/null\", O_RDWR");
    }
    return opens;
}

TEST(StandardDescriptors, AllClosedTakeOneOpenAndAllOpenOnePoll) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    const struct {
        std::vector<int> closed;
        int opens;
        int dups;
    } cases[] = {
        {{}, 0, 0},
        {{0}, 1, 0},
        {{1, 2}, 1, 1},
        {{0, 1, 2}, 1, 2},
    };
    for (const auto& row : cases) {
        Installation installation;
        Start start = launch(installation);
        start.closed_descriptors = row.closed;
        const Traced traced =
            trace(start, {"-e", std::string("trace=poll,open,openat,dup,dup2,dup3,close,") +
                                    CHECKS + ",execve"});
        ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
        const std::vector<Call> calls = launcher_calls(traced);
        const std::string closed = ::testing::PrintToString(row.closed);
        EXPECT_EQ(count(calls, "poll"), 1) << closed;
        EXPECT_EQ(count(calls, "openat") + count(calls, "open"), row.opens) << closed;
        EXPECT_EQ(opens_of_dev_null(calls), row.opens) << closed;
        EXPECT_EQ(count(calls, "dup"), row.dups) << closed;
        // A repair that lands on the descriptor it repairs needs nothing moved or closed.
        EXPECT_EQ(count(calls, "dup2") + count(calls, "dup3") + count(calls, "close"), 0) << closed;
        EXPECT_EQ(checks_made(calls), 0) << closed;
    }
}

// Builds the text that the link in /proc/self/fd shows for a pipe, so that it can be compared with
// the target recorded in the probe's report. Both ends of a pipe have the same inode and so the
// same name.
std::string pipe_name(int fd) {
    struct stat status;
    fstat(fd, &status);
    return "pipe:[" + std::to_string(status.st_ino) + "]";
}

TEST(StandardDescriptors, PipesWithTheirOtherEndGoneReachTheTargetUntouched) {
    // Standard input a pipe without a writer (poll: POLLHUP), standard output one without a
    // reader (POLLERR): both are open and usable, so nothing is repaired.
    int input[2], output[2];
    // Close-on-exec keeps the original pipe descriptors out of the launched program; an extra one
    // would break the check below that the target has exactly 0, 1 and 2.
    ASSERT_EQ(pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    // The far ends must be closed before the launch, or poll would report neither POLLHUP nor
    // POLLERR.
    close(input[1]);
    close(output[0]);
    // The names are taken while the descriptors are still open, since fstat needs them and they
    // are closed before the report is read.
    const std::string input_name = pipe_name(input[0]);
    const std::string output_name = pipe_name(output[1]);
    Installation installation;
    Start start = launch(installation);
    start.descriptors = {{input[0], 0}, {output[1], 1}};
    const Traced traced = trace(start, {"-e", "trace=poll,open,openat,dup,dup2,dup3,execve"});
    close(input[0]);
    close(output[1]);
    ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    const Report report = installation.report();
    EXPECT_EQ(descriptor_numbers(report), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(report.descriptors.contains(0) && report.descriptors.contains(1));
    EXPECT_EQ(report.descriptors.at(0).target, input_name);
    EXPECT_EQ(report.descriptors.at(0).status_flags & O_ACCMODE, O_RDONLY);
    EXPECT_EQ(report.descriptors.at(1).target, output_name);
    EXPECT_EQ(report.descriptors.at(1).status_flags & O_ACCMODE, O_WRONLY);
    // A repair made with dup would leave two descriptors sharing one open file description, and
    // the pair would be listed here.
    EXPECT_EQ(report.shared, Pairs{});
    // What the target received is checked for both builds, the calls only for the launcher without
    // a sanitizer.
    if (!LAUNCHER_SANITIZED) {
        const std::vector<Call> calls = launcher_calls(traced);
        const std::vector<Call> polls = calls_named(calls, "poll");
        ASSERT_EQ(polls.size(), 1u);
        // The row is what it claims: poll did report those bits.
        EXPECT_NE(polls[0].result.find("{fd=0, revents=POLLHUP}"), std::string::npos)
            << polls[0].result;
        EXPECT_NE(polls[0].result.find("{fd=1, revents=POLLERR}"), std::string::npos)
            << polls[0].result;
        EXPECT_EQ(count(calls, "open") + count(calls, "openat") + count(calls, "dup") +
                      count(calls, "dup2") + count(calls, "dup3"),
                  0);
    }
}

// Descriptor 2 starts on /dev/null, where a repair would put it as well, so the path alone proves
// nothing. The access mode tells them apart: a repair opens with O_RDWR, so O_RDONLY means that
// the original descriptor came through.
TEST(StandardDescriptors, StandardErrorOpenOnlyForReadingCountsAsOpen) {
    Installation installation;
    Start start = launch(installation);
    start.standard_error = StandardError::read_only;
    ASSERT_EQ(run(start).exit_status, 0);
    const Descriptor descriptor = installation.report().descriptors.at(2);
    EXPECT_EQ(descriptor.target, "/dev/null");
    EXPECT_EQ(descriptor.status_flags & O_ACCMODE, O_RDONLY);
}

// A soft limit of two descriptors under the hard limit the tests were given, which only a
// privileged process could raise.
rlimit two_descriptors() {
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // The limit bounds the numbers of new descriptors: only 0 and 1 can be handed out, while a
    // descriptor 2 that is already open stays usable.
    limit.rlim_cur = 2;
    return limit;
}

TEST(StandardDescriptors, UnderALimitBelowThreePollRefusesAndFcntlDecides) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    Installation installation;
    Start start = launch(installation);
    start.limits = {{RLIMIT_NOFILE, two_descriptors()}};
    const Traced traced =
        trace(start, {"-e", std::string("trace=poll,") + CHECKS + ",openat,execve"});
    EXPECT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    const std::vector<Call> calls = launcher_calls(traced);
    ASSERT_EQ(count(calls, "poll"), 1);
    EXPECT_TRUE(calls_named(calls, "poll")[0].result.starts_with("-1 EINVAL"));
    EXPECT_EQ(checks_made(calls), 3);
    EXPECT_EQ(opens_of_dev_null(calls), 0);
}

TEST(StandardDescriptors, UnderALimitBelowThreeOnlyThoseBelowItCanBeReopened) {
    if (LAUNCHER_SANITIZED) {
        SKIP_IN_THIS_BUILD()
            << "the sanitizer runtime hangs at start-up under a limit of two descriptors";
    }
    {
        // Descriptor 0 lies below the limit and can be reopened.
        Installation installation;
        Start start = launch(installation);
        start.limits = {{RLIMIT_NOFILE, two_descriptors()}};
        start.closed_descriptors = {0};
        EXPECT_EQ(run(start).exit_status, 0);
        EXPECT_TRUE(on_dev_null_read_write(installation.report(), 0));
    }
    {
        // Descriptor 2 does not.
        Installation installation;
        Start start = launch(installation);
        start.limits = {{RLIMIT_NOFILE, two_descriptors()}};
        start.closed_descriptors = {2};
        EXPECT_EQ(run(start).signal, SIGABRT);
        EXPECT_FALSE(installation.target_ran());
    }
}

// The same missing /dev is harmless with all three descriptors open and fatal with one closed,
// which shows that /dev/null is opened only when there is something to repair.
TEST(StandardDescriptors, WithoutDevNullOnlyARepairFails) {
    if (!dev_can_be_replaced()) {
        GTEST_SKIP() << "/dev cannot be replaced here: neither a mount namespace nor a user "
                        "namespace can be made";
    }
    {
        Installation installation;
        Start start = launch(installation);
        start.prepare = without_dev;
        EXPECT_EQ(run(start).exit_status, 0);
        EXPECT_TRUE(installation.target_ran());
    }
    {
        Installation installation;
        Start start = launch(installation);
        start.prepare = without_dev;
        start.closed_descriptors = {0};
        const Traced traced = trace(start, {"-e", "trace=openat,readlink,write,execve"});
        EXPECT_EQ(traced.end.signal, SIGABRT);
        // The abort is silent: no failure line is written when the standard descriptors cannot be
        // put right.
        EXPECT_EQ(traced.end.standard_error, "");
        // It aborts before the main sequence: its own path is never read.
        const std::vector<Call> calls = launcher_calls(traced);
        EXPECT_EQ(opens_of_dev_null(calls), 1);
        // Only a readlink with a buffer of 256 bytes is taken for the launcher reading its own
        // path; other readlink calls are let through.
        for (const Call& call : calls_named(calls, "readlink")) {
            EXPECT_FALSE(call.arguments.ends_with(", 256")) << unescape(call.arguments);
        }
        EXPECT_FALSE(installation.target_ran());
    }
}

// One row of the fault table: the strace injections and the starting state of the descriptors,
// followed by the outcome and the number of calls expected. The counts include the calls that were
// made to fail, so a poll interrupted twice and then answered stands as 3.
struct Fault {
    const char* description;
    std::vector<std::string> injections;
    std::vector<int> closed;
    int signal;  // 0: the launch goes on
    int polls;
    int checks;           // fcntl calls
    int opens;            // of /dev/null
    // Compared only when signal is 0, since without a target there is no report to read.
    bool stdout_on_null;  // descriptor 1 ends up on /dev/null
    // Descriptor 1 starts as an O_PATH descriptor.
    bool stdout_o_path = false;
};

TEST(StandardDescriptors, SurviveEveryInjectedFaultAsIntended) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    const Fault faults[] = {
        {"poll interrupted once", {"poll:error=EINTR:when=1"}, {1}, 0, 2, 0, 1, true},
        // An interruption is no verdict however often it comes: poll is asked again each time.
        {"poll interrupted twice", {"poll:error=EINTR:when=1..2"}, {1}, 0, 3, 0, 1, true},
        {"poll without resources", {"poll:error=EAGAIN:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll without memory", {"poll:error=ENOMEM:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll refusing the entries", {"poll:error=EINVAL:when=1"}, {1}, 0, 1, 3, 1, true},
        // A sandbox may refuse poll itself; fcntl still tells.
        {"poll refused with EPERM", {"poll:error=EPERM:when=1"}, {}, 0, 1, 3, 0, false},
        {"poll refused with EPERM, 1 closed", {"poll:error=EPERM:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll refused with ENOSYS", {"poll:error=ENOSYS:when=1"}, {}, 0, 1, 3, 0, false},
        {"poll refused with EACCES, 1 closed", {"poll:error=EACCES:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll refused, and no /dev/null for a repair",
         {"poll:error=EPERM:when=1", "openat:error=ENOENT:when=1"},
         {2},
         SIGABRT,
         1,
         3,
         1,
         false},
        {"fcntl failing otherwise than EBADF",
         {"poll:error=EINVAL:when=1", std::string(CHECKS) + ":error=EACCES"},
         {1},
         0,
         1,
         3,
         0,
         false},
        {"open of /dev/null failing", {"openat:error=ENOENT:when=1"}, {1}, SIGABRT, 1, 0, 1, false},
        // Still one fcntl a descriptor, and the O_PATH one repaired as poll would have it.
        {"poll refused with EPERM, 1 an O_PATH descriptor",
         {"poll:error=EPERM:when=1"},
         {},
         0,
         1,
         3,
         1,
         true,
         true},
        // The fresh /dev/null lands above 2 and cannot be moved onto the O_PATH descriptor.
        {"an O_PATH descriptor 1 whose repair cannot be moved onto it",
         {"dup2:error=EMFILE:when=1"},
         {},
         SIGABRT,
         1,
         0,
         1,
         false,
         true},
    };
    for (const Fault& fault : faults) {
        Installation installation;
        Start start = launch(installation);
        start.closed_descriptors = fault.closed;
        if (fault.stdout_o_path) {
            start.prepare = [] {
                const int fd = open("/", O_PATH | O_CLOEXEC);
                dup2(fd, 1);
                close(fd);
            };
        }
        std::vector<std::string> options = {
            "-e", std::string("trace=poll,") + CHECKS + ",openat,dup,dup2,write,execve"};
        for (const std::string& injection : fault.injections) {
            options.insert(options.end(), {"-e", "inject=" + injection});
        }
        const Traced traced = trace(start, options);
        const std::vector<Call> calls = launcher_calls(traced);
        EXPECT_EQ(traced.end.signal, fault.signal) << fault.description;
        EXPECT_EQ(count(calls, "poll"), fault.polls) << fault.description;
        EXPECT_EQ(checks_made(calls), fault.checks) << fault.description;
        EXPECT_EQ(opens_of_dev_null(calls), fault.opens) << fault.description;
        EXPECT_EQ(count(calls, "write"), 0) << fault.description;
        EXPECT_EQ(installation.target_ran(), fault.signal == 0) << fault.description;
        if (fault.signal == 0) {
            EXPECT_EQ(on_dev_null_read_write(installation.report(), 1), fault.stdout_on_null)
                << fault.description;
        }
    }
}

// Refuses poll with a real seccomp filter in place of strace. It judges the launch by what the
// target received and counts no calls, so it is not skipped for the sanitized build.
TEST(StandardDescriptors, ASandboxThatRefusesPollStillLaunches) {
    if (!seccomp_filters_available()) {
        GTEST_SKIP() << "no seccomp filter can be installed here";
    }
    const struct {
        int error;
        std::vector<int> closed;
    } cases[] = {
        {EPERM, {}},
        {ENOSYS, {1}},
        {EACCES, {0, 2}},
    };
    for (const auto& row : cases) {
        Installation installation;
        Start start = launch(installation);
        start.prepare = refusing_poll(row.error);
        start.closed_descriptors = row.closed;
        // strerrorname_np gives the symbolic name, such as "EPERM", so a failure message tells
        // which row it came from.
        const std::string setup = std::string(strerrorname_np(row.error)) + ", closed " +
                                  ::testing::PrintToString(row.closed);
        const End end = run(start);
        EXPECT_EQ(end.signal, 0) << setup;
        ASSERT_EQ(end.exit_status, 0) << setup << ": " << end.standard_error;
        const Report report = installation.report();
        for (int fd = 0; fd <= 2; ++fd) {
            const bool closed = std::count(row.closed.begin(), row.closed.end(), fd) > 0;
            // Checked in both directions: a closed descriptor must have been repaired, and an open
            // one must not have been replaced by /dev/null.
            EXPECT_EQ(on_dev_null_read_write(report, fd), closed) << setup << ", descriptor " << fd;
        }
    }
}

// The injection has no "when", so every dup fails. With 1 and 2 closed, the first open returns 1,
// the dup meant for 2 is refused, and a second open returns 2. Two separate opens give two open
// file descriptions, so the report must list no shared pair.
TEST(StandardDescriptors, AFailedDupMakesAFreshOpen) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    Installation installation;
    Start start = launch(installation);
    start.closed_descriptors = {1, 2};
    const Traced traced =
        trace(start, {"-e", "trace=openat,dup,execve", "-e", "inject=dup:error=EMFILE"});
    ASSERT_EQ(traced.end.exit_status, 0);
    EXPECT_EQ(opens_of_dev_null(launcher_calls(traced)), 2);
    const Report report = installation.report();
    EXPECT_TRUE(on_dev_null_read_write(report, 1));
    EXPECT_TRUE(on_dev_null_read_write(report, 2));
    EXPECT_EQ(report.shared, Pairs{});
}

TEST(Sigpipe, IsIgnoredUntilTheHandOverSoABrokenPipeEndsWith101) {
    // Every way to a failure line before the hand-over: the line meets a pipe without a reader
    // with SIGPIPE still ignored, is refused with EPIPE, and the launcher ends with 101.
    struct Row {
        const char* description;
        std::function<void(const Installation&, Start&)> arrange;
        std::string injection;  // strace's inject= expression, if any
        std::string line;       // the failure line that was refused
        // What the row needs; it is left out, and the test skips after the others, without it.
        std::string missing = "";
    };
    const std::string cannot_count = LAUNCHER_SANITIZED ? "the sanitizer runtime reads its own "
                                                          "path too, so the launcher's own read "
                                                          "cannot be told apart"
                                                        : "";
    std::string cannot_remove_proc;
    if (LAUNCHER_SANITIZED) {
        cannot_remove_proc = "the sanitizer runtime cannot start without /proc";
    } else if (!proc_can_be_removed()) {
        cannot_remove_proc =
            "/proc cannot be removed here: neither a mount namespace nor a user namespace";
    }
    const int own_read = cannot_count.empty() ? own_path_read_ordinal() : 0;
    const Row cases[] = {
        {"no /proc", [](const Installation&, Start& start) { start.prepare = without_proc; }, "",
         failure_line(NO_PROC_MESSAGE), cannot_remove_proc},
        // The second launcher, started through the link, finds itself the target.
        {"vorn a symbolic link to the launcher",
         [](const Installation& i, Start&) { link_vorn_to_the_launcher(i); }, "",
         failure_line(SELF_TARGET_MESSAGE)},
        {"its own path unreadable", [](const Installation&, Start&) {},
         "readlink:error=EACCES:when=" + std::to_string(own_read), os_error_line(EACCES),
         cannot_count},
    };
    std::vector<std::string> left_out;
    for (const Row& row : cases) {
        if (!row.missing.empty()) {
            left_out.push_back(std::string(row.description) + ": " + row.missing);
            continue;
        }
        Installation installation;
        Start start = launch(installation);
        row.arrange(installation, start);
        start.standard_error = StandardError::pipe_without_reader;
        std::vector<std::string> options = {"-e", "trace=write,execve,readlink"};
        if (!row.injection.empty()) {
            options.insert(options.end(), {"-e", "inject=" + row.injection});
        }
        const Traced traced = trace(start, options);
        EXPECT_EQ(traced.end.signal, 0) << row.description;
        EXPECT_EQ(traced.end.exit_status, 101) << row.description;
        const std::vector<Call> writes = calls_named(traced.calls, "write");
        ASSERT_FALSE(writes.empty()) << row.description;
        ASSERT_FALSE(stderr_writes(traced.calls).empty()) << row.description;
        EXPECT_EQ(stderr_writes(traced.calls).front(), row.line) << row.description;
        EXPECT_TRUE(writes[0].result.starts_with("-1 EPIPE"))
            << row.description << ": " << writes[0].result;
        EXPECT_FALSE(installation.target_ran()) << row.description;
    }
    if (!left_out.empty() && LAUNCHER_SANITIZED) {
        // The sanitized build leaves out both rows that need more, each for what it is; elsewhere
        // only a /proc that cannot be removed leaves one out.
        SKIP_IN_THIS_BUILD() << "rows left out: " << ::testing::PrintToString(left_out);
    }
    if (!left_out.empty()) {
        GTEST_SKIP() << "rows left out: " << ::testing::PrintToString(left_out);
    }
}

// The hand-over step has set SIGPIPE back to its default action, whatever it started as, so
// the failure line after a failed exec meets a pipe without a reader and the launcher dies by it.
// That the target gets the default action, Launch.SignalMaskAndIgnoredSignalsPassButSigpipeIsReset
// checks.
TEST(Sigpipe, APipeWithoutReaderAfterAFailedExecKillsTheLauncher) {
    const struct {
        const char* description;
        std::vector<int> ignored;
    } cases[] = {
        {"SIGPIPE at its default action", {}},
        {"SIGPIPE ignored", {SIGPIPE}},
    };
    for (const auto& row : cases) {
        Installation installation;
        // Without the target file the exec must fail, which brings the launcher to its failure
        // line after the hand-over.
        fs::remove(installation.target());
        Start start = launch(installation);
        // An ignored signal stays ignored across exec, so in the second row the launcher starts
        // with SIGPIPE ignored and must still die by it.
        start.ignored_signals = row.ignored;
        start.standard_error = StandardError::pipe_without_reader;
        const End end = run(start);
        EXPECT_EQ(end.signal, SIGPIPE) << row.description;
        // A launcher killed by a signal has no exit status, which End shows as -1.
        EXPECT_EQ(end.exit_status, -1) << row.description;
    }
}

}  // namespace
}  // namespace vorn::testing
