// The state the launcher starts from: closed standard descriptors are repaired before anything
// else, whatever stands in the way, and SIGPIPE cannot kill the failure report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

using Pairs = std::vector<std::pair<int, int>>;

int count(const std::vector<Call>& calls, const std::string& name) {
    return static_cast<int>(calls_named(calls, name).size());
}

int opens_of_dev_null(const std::vector<Call>& calls) {
    int opens = 0;
    for (const Call& call : calls_named(calls, "openat")) {
        opens += unescape(call.arguments).ends_with("\"/dev/null\", O_RDWR");
    }
    return opens;
}

bool on_dev_null_read_write(const Report& report, int fd) {
    if (!report.descriptors.contains(fd)) {
        return false;
    }
    const Descriptor& descriptor = report.descriptors.at(fd);
    return descriptor.target == "/dev/null" && (descriptor.status_flags & O_ACCMODE) == O_RDWR &&
           descriptor.descriptor_flags == 0;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNullAndTheRestDuplicateIt) {
    const struct {
        std::vector<int> closed;
        Pairs shared;
    } cases[] = {
        {{0}, {}},
        {{1}, {}},
        {{1, 2}, {{1, 2}}},
        {{0, 2}, {{0, 2}}},
        {{0, 1, 2}, {{0, 1}, {0, 2}, {1, 2}}},
    };
    for (const auto& row : cases) {
        Installation installation;
        Start start = launch(installation);
        start.closed_descriptors = row.closed;
        const End end = run(start);
        ASSERT_EQ(end.exit_status, 0) << "closed: " << ::testing::PrintToString(row.closed);
        const Report report = installation.report();
        for (int fd = 0; fd <= 2; ++fd) {
            const bool closed = std::count(row.closed.begin(), row.closed.end(), fd) > 0;
            EXPECT_EQ(on_dev_null_read_write(report, fd), closed)
                << "descriptor " << fd << ", closed: " << ::testing::PrintToString(row.closed);
        }
        EXPECT_EQ(report.shared, row.shared) << ::testing::PrintToString(row.closed);
    }
}

TEST(StandardDescriptors, AllClosedTakeOneOpenAndAllOpenOnePoll) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    const struct {
        std::vector<int> closed;
        int opens;
        int dups;
    } cases[] = {
        {{}, 0, 0},
        {{0, 1, 2}, 1, 2},
    };
    for (const auto& row : cases) {
        Installation installation;
        Start start = launch(installation);
        start.closed_descriptors = row.closed;
        const Traced traced = trace(start, {"-e", "trace=poll,open,openat,dup,fcntl,execve"});
        ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
        const std::vector<Call> calls = launcher_calls(traced);
        EXPECT_EQ(count(calls, "poll"), 1);
        EXPECT_EQ(count(calls, "openat") + count(calls, "open"), row.opens);
        EXPECT_EQ(opens_of_dev_null(calls), row.opens);
        EXPECT_EQ(count(calls, "dup"), row.dups);
        EXPECT_EQ(count(calls, "fcntl"), 0);
    }
}

TEST(StandardDescriptors, StandardErrorOpenOnlyForReadingCountsAsOpen) {
    Installation installation;
    Start start = launch(installation);
    start.standard_error = StandardError::read_only;
    ASSERT_EQ(run(start).exit_status, 0);
    const Descriptor descriptor = installation.report().descriptors.at(2);
    EXPECT_EQ(descriptor.target, "/dev/null");
    EXPECT_EQ(descriptor.status_flags & O_ACCMODE, O_RDONLY);
}

constexpr rlimit TWO_DESCRIPTORS{2, 1024};

TEST(StandardDescriptors, UnderALimitBelowThreePollRefusesAndFcntlDecides) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    Installation installation;
    Start start = launch(installation);
    start.limits = {{RLIMIT_NOFILE, TWO_DESCRIPTORS}};
    const Traced traced = trace(start, {"-e", "trace=poll,fcntl,openat,execve"});
    EXPECT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    const std::vector<Call> calls = launcher_calls(traced);
    ASSERT_EQ(count(calls, "poll"), 1);
    EXPECT_TRUE(calls_named(calls, "poll")[0].result.starts_with("-1 EINVAL"));
    EXPECT_EQ(count(calls, "fcntl"), 3);
    EXPECT_EQ(opens_of_dev_null(calls), 0);
}

TEST(StandardDescriptors, UnderALimitBelowThreeOnlyThoseBelowItCanBeReopened) {
    if (LAUNCHER_SANITIZED) {
        GTEST_SKIP() << "the sanitizer runtime hangs at start-up under a limit of two descriptors";
    }
    {
        // Descriptor 0 lies below the limit and can be reopened.
        Installation installation;
        Start start = launch(installation);
        start.limits = {{RLIMIT_NOFILE, TWO_DESCRIPTORS}};
        start.closed_descriptors = {0};
        EXPECT_EQ(run(start).exit_status, 0);
        EXPECT_TRUE(on_dev_null_read_write(installation.report(), 0));
    }
    {
        // Descriptor 2 does not.
        Installation installation;
        Start start = launch(installation);
        start.limits = {{RLIMIT_NOFILE, TWO_DESCRIPTORS}};
        start.closed_descriptors = {2};
        EXPECT_EQ(run(start).signal, SIGABRT);
        EXPECT_FALSE(installation.target_ran());
    }
}

TEST(StandardDescriptors, WithoutDevNullOnlyARepairFails) {
    if (!mount_namespaces_available()) {
        GTEST_SKIP() << "no mount namespace here: unsharing needs CAP_SYS_ADMIN";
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
        EXPECT_EQ(traced.end.standard_error, "");
        // It aborts before the main sequence: its own path is never read.
        const std::vector<Call> calls = launcher_calls(traced);
        EXPECT_EQ(opens_of_dev_null(calls), 1);
        for (const Call& call : calls_named(calls, "readlink")) {
            EXPECT_FALSE(call.arguments.ends_with(", 256")) << unescape(call.arguments);
        }
        EXPECT_FALSE(installation.target_ran());
    }
}

struct Fault {
    const char* description;
    std::vector<std::string> injections;
    std::vector<int> closed;
    int signal;  // 0: the launch goes on
    int polls;
    int checks;           // fcntl calls
    int opens;            // of /dev/null
    bool stdout_on_null;  // descriptor 1 ends up on /dev/null
};

TEST(StandardDescriptors, SurviveEveryInjectedFaultAsIntended) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    const Fault faults[] = {
        {"poll interrupted once", {"poll:error=EINTR:when=1"}, {1}, 0, 2, 0, 1, true},
        {"poll without resources", {"poll:error=EAGAIN:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll without memory", {"poll:error=ENOMEM:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll refusing the entries", {"poll:error=EINVAL:when=1"}, {1}, 0, 1, 3, 1, true},
        {"poll failing unexpectedly", {"poll:error=EPERM:when=1"}, {}, SIGABRT, 1, 0, 0, false},
        {"fcntl failing otherwise than EBADF",
         {"poll:error=EINVAL:when=1", "fcntl:error=EACCES"},
         {1},
         0,
         1,
         3,
         0,
         false},
        {"open of /dev/null failing", {"openat:error=ENOENT:when=1"}, {1}, SIGABRT, 1, 0, 1, false},
    };
    for (const Fault& fault : faults) {
        Installation installation;
        Start start = launch(installation);
        start.closed_descriptors = fault.closed;
        std::vector<std::string> options = {"-e", "trace=poll,fcntl,openat,dup,write,execve"};
        for (const std::string& injection : fault.injections) {
            options.insert(options.end(), {"-e", "inject=" + injection});
        }
        const Traced traced = trace(start, options);
        const std::vector<Call> calls = launcher_calls(traced);
        EXPECT_EQ(traced.end.signal, fault.signal) << fault.description;
        EXPECT_EQ(count(calls, "poll"), fault.polls) << fault.description;
        EXPECT_EQ(count(calls, "fcntl"), fault.checks) << fault.description;
        EXPECT_EQ(opens_of_dev_null(calls), fault.opens) << fault.description;
        EXPECT_EQ(count(calls, "write"), 0) << fault.description;
        EXPECT_EQ(installation.target_ran(), fault.signal == 0) << fault.description;
        if (fault.signal == 0) {
            EXPECT_EQ(on_dev_null_read_write(installation.report(), 1), fault.stdout_on_null)
                << fault.description;
        }
    }
}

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
    SKIP_UNLESS_PROC_CAN_BE_REMOVED();
    Installation installation;
    Start start = launch(installation);
    start.prepare = without_proc;
    start.standard_error = StandardError::pipe_without_reader;
    const Traced traced = trace(start, {"-e", "trace=write"});
    EXPECT_EQ(traced.end.exit_status, 101);
    const std::vector<Call> writes = calls_named(traced.calls, "write");
    ASSERT_FALSE(writes.empty());
    EXPECT_TRUE(writes[0].result.starts_with("-1 EPIPE")) << writes[0].result;
}

TEST(Sigpipe, TheTargetGetsTheDefaultActionAndABrokenPipeAfterAFailedExecKills) {
    {
        Installation installation;
        Start start = launch(installation);
        start.ignored_signals = {SIGPIPE};
        ASSERT_EQ(run(start).exit_status, 0);
        EXPECT_EQ(installation.report().ignored_signals & (1u << (SIGPIPE - 1)), 0u);
    }
    {
        Installation installation;
        fs::remove(installation.target());
        Start start = launch(installation);
        start.ignored_signals = {SIGPIPE};
        start.standard_error = StandardError::pipe_without_reader;
        EXPECT_EQ(run(start).signal, SIGPIPE);
    }
}

}  // namespace
}  // namespace vorn::testing
