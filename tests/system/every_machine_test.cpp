// The cases that every machine's launcher must pass alike, each written once and run under
// every runner (runner.hpp): the native launcher, and every other architecture's under its qemu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "harness.hpp"
#include "runner.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

class OnEveryMachine : public ::testing::TestWithParam<Runner> {
  protected:
    void SetUp() override {
        if (!runner().missing.empty()) {
            const std::string why = runner().missing + ", so the " + runner().name +
                                    " launcher is neither built nor tested";
            // A row that this Debian release cannot build is the build's to skip, as a missing
            // tool is not.
            if (runner().not_in_release) {
                SKIP_IN_THIS_BUILD() << why;
            }
            GTEST_SKIP() << why;
        }
    }

    const Runner& runner() const { return GetParam(); }
};

// The empty first argument leaves the instances without a prefix. The name of each runner becomes
// the test's suffix, so names must be unique and hold only characters that GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(, OnEveryMachine, ::testing::ValuesIn(every_runner()),
                         [](const ::testing::TestParamInfo<Runner>& info) {
                             return info.param.name;
                         });

LABELLED_TEST_P(OnEveryMachine, ForwardsEveryArgumentByteForByteAndTheTargetsStatus,
                label::launch) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--verbose", "report.txt"},
        {"", "x"},
        {"a", "", "", "b"},
        {"\xff"},
        {"--help", "--version", "-v", "--", "-"},
        {"two words", "*", "$HOME", "'quoted'", "\"", "\\", "a\nb", "\t"},
        // The longest single argument the kernel takes: 128 KiB with its NUL.
        {std::string(128 * 1024 - 1, 'a'), "b"},
    };
    int status = 0;
    for (const auto& forwarded : cases) {
        const std::string row = ::testing::PrintToString(forwarded).substr(0, 80);
        Installation installation;
        runner().install(installation);
        Start start = runner().start(installation.launcher(), forwarded);
        start.environment = {"PROBE_EXIT_STATUS=" + std::to_string(++status)};
        const End end = run(start);
        EXPECT_EQ(end.exit_status, status) << row << ": " << end.standard_error;
        ASSERT_TRUE(installation.target_ran()) << row << ": " << end.standard_error;
        const Report report = installation.report();
        EXPECT_EQ(report.arguments, target_arguments(installation, forwarded)) << row;
        EXPECT_EQ(report.environment, *start.environment) << row;
        EXPECT_EQ(end.standard_error, "") << row;
        EXPECT_EQ(end.standard_output, "") << row;
    }
}

LABELLED_TEST_P(OnEveryMachine, FailureLinesNameTheErrorInOneWriteAndEndWith126, label::launch) {
    // Each arranges the installation and gives the launcher file to start.
    const struct {
        const char* description;
        std::function<fs::path(const Installation&)> arrange;
        std::string line;
    } cases[] = {
        {"no file named vorn",
         [](const Installation& i) {
             fs::remove(i.target());
             return i.launcher();
         },
         NO_TARGET},
        {"a vorn that may not be executed",
         [](const Installation& i) {
             fs::permissions(i.target(), fs::perms::owner_read);
             return i.launcher();
         },
         os_error_line(EACCES)},
        {"a directory named vorn",
         [](const Installation& i) {
             fs::remove(i.target());
             fs::create_directory(i.target());
             return i.launcher();
         },
         os_error_line(EACCES)},
        {"a launcher that is itself named vorn",
         [](const Installation& i) {
             fs::remove(i.target());
             fs::rename(i.launcher(), i.target());
             return i.target();
         },
         failure_line(SELF_TARGET_MESSAGE)},
    };
    for (const auto& row : cases) {
        Installation installation;
        runner().install(installation);
        const fs::path launcher = row.arrange(installation);
        const Traced traced =
            trace(runner().start(launcher, {"an argument"}), {"-e", "trace=write"});
        EXPECT_EQ(traced.end.exit_status, 126) << row.description;
        EXPECT_EQ(stderr_writes(traced.calls), std::vector{row.line}) << row.description;
        EXPECT_EQ(traced.end.standard_error, row.line) << row.description;
        EXPECT_EQ(traced.end.standard_output, "") << row.description;
        EXPECT_FALSE(installation.target_ran()) << row.description;
    }
}

TEST_P(OnEveryMachine, TheTargetPathIsArgumentZeroWhateverTheLauncherWasStartedBy) {
    Installation installation;
    runner().install(installation);
    // This directory holds only the two links and no vorn, so a launcher that looked beside the
    // link instead of beside the file it points to would find no target.
    const fs::path links = installation.directory() / "links";
    fs::create_directories(links);
    fs::create_symlink(installation.launcher(), links / "vorn-cli");
    fs::create_symlink(installation.launcher(), links / "other-name");
    Start relative = runner().start("./vorn-cli", {"x"});
    relative.working_directory = installation.directory();
    const struct {
        const char* description;
        Start start;
    } ways[] = {
        {"a symbolic link", runner().start(links / "vorn-cli", {"x"})},
        {"a link of another name",
         runner().named(runner().start(links / "other-name", {"x"}), "other-name")},
        {"a relative path", relative},
        {"a misleading argv[0]",
         runner().named(runner().start(installation.launcher(), {"x"}), "/somewhere/else/vorn")},
    };
    for (const auto& way : ways) {
        // The four ways share one installation, so a report left by the previous way could pass
        // for this one's. On the first pass there is nothing to remove, which fs::remove does not
        // treat as an error.
        fs::remove(installation.directory() / "report");
        const End end = run(way.start);
        ASSERT_EQ(end.exit_status, 0) << way.description << ": " << end.standard_error;
        EXPECT_EQ(installation.report().arguments, target_arguments(installation, {"x"}))
            << way.description;
    }
}

TEST_P(OnEveryMachine, FoundThroughPathTheTargetPathIsArgumentZero) {
    if (runner().emulated()) {
        SKIP_IN_THIS_BUILD() << "qemu runs the file it is given and searches no PATH: a shell that "
                                "searched it hands qemu the full path, which the other ways cover";
    }
    Installation installation;
    runner().install(installation);
    Start start = runner().start("vorn-cli", {"x"});
    start.search_path = true;
    start.environment = {"PATH=" + installation.directory().string()};
    const End end = run(start);
    ASSERT_EQ(end.exit_status, 0) << end.standard_error;
    EXPECT_EQ(installation.report().arguments, target_arguments(installation, {"x"}));
}

TEST_P(OnEveryMachine, UnusableStandardDescriptorsAreOpenedOnDevNullAndTheRestDuplicateIt) {
    // Closed ones are reopened where they belong. An O_PATH one is open, but poll finds it
    // unusable, and its repair lands on the lowest free number and is moved onto it: the moved
    // descriptor must stay open across the target's execve. Where a sandbox refuses poll (under
    // qemu the host's, which qemu makes of the launcher's), one fcntl a descriptor must tell the
    // same. A check the sandbox refuses too counts the descriptor as open, and a closed one then
    // stays closed: the repairs above it land on it first and are moved up, and it is free again
    // when the target starts.
    const struct {
        std::vector<int> closed;
        std::vector<int> o_path;
        std::vector<std::pair<int, int>> shared;
        bool poll_refused;
        std::vector<int> check_refused = {};  // fcntl refused on these, besides poll
        std::vector<int> open = {0, 1, 2};    // what the target finds open
    } cases[] = {
        {{0}, {}, {}, false},
        {{1}, {}, {}, false},
        {{1, 2}, {}, {{1, 2}}, false},
        {{0, 2}, {}, {{0, 2}}, false},
        {{0, 1, 2}, {}, {{0, 1}, {0, 2}, {1, 2}}, false},
        {{}, {0}, {}, false},
        {{}, {2}, {}, false},
        {{}, {0, 2}, {{0, 2}}, false},
        {{}, {0, 1, 2}, {{0, 1}, {0, 2}, {1, 2}}, false},
        // 0 is opened where it belongs; the duplicate for 1 lands above 2 and is moved.
        {{0}, {1}, {{0, 1}}, false},
        {{}, {0}, {}, true},
        {{}, {1}, {}, true},
        {{1, 2}, {}, {{1, 2}}, true},
        {{}, {0, 2}, {{0, 2}}, true},
        {{}, {0, 1, 2}, {{0, 1}, {0, 2}, {1, 2}}, true},
        {{0}, {1}, {{0, 1}}, true},
        {{0, 1, 2}, {}, {{1, 2}}, true, {0}, {1, 2}},
    };
    const bool sandbox = seccomp_filters_available();
    for (const auto& row : cases) {
        if (row.poll_refused && !sandbox) {
            continue;
        }
        const std::string setup =
            "closed " + ::testing::PrintToString(row.closed) + ", O_PATH on " +
            ::testing::PrintToString(row.o_path) + (row.poll_refused ? ", poll refused" : "") +
            (row.check_refused.empty()
                 ? ""
                 : ", fcntl refused on " + ::testing::PrintToString(row.check_refused));
        Installation installation;
        runner().install(installation);
        Start start = runner().start(installation.launcher());
        start.closed_descriptors = row.closed;
        std::vector<Refusal> refusals;
        if (row.poll_refused) {
            for (const long call : poll_calls()) {
                refusals.push_back({call, EPERM, std::nullopt, std::nullopt});
            }
        }
        // The filter is the host's: under qemu, the host's calls of that name, whichever the
        // guest made.
        for (const int fd : row.check_refused) {
            for (const long call : fcntl_calls()) {
                refusals.push_back({call, EACCES, static_cast<unsigned>(fd), std::nullopt});
            }
        }
        start.prepare = [o_path = row.o_path,
                         refuse = refusals.empty() ? nullptr : refusing(refusals)] {
            const int fd = open("/", O_PATH | O_CLOEXEC);
            for (int each : o_path) {
                dup2(fd, each);
            }
            close(fd);
            if (refuse) {
                refuse();
            }
        };
        const End end = run(start);
        ASSERT_EQ(end.exit_status, 0) << setup << ": " << end.standard_error;
        const Report report = installation.report();
        EXPECT_EQ(descriptor_numbers(report), row.open) << setup;
        for (int fd = 0; fd <= 2; ++fd) {
            const bool repaired = (std::count(row.closed.begin(), row.closed.end(), fd) > 0 ||
                                   std::count(row.o_path.begin(), row.o_path.end(), fd) > 0) &&
                                  std::count(row.open.begin(), row.open.end(), fd) > 0;
            EXPECT_EQ(on_dev_null_read_write(report, fd), repaired)
                << setup << ": descriptor " << fd << " on "
                << (report.descriptors.contains(fd) ? report.descriptors.at(fd).target : "none");
        }
        EXPECT_EQ(report.shared, row.shared) << setup;
    }
    if (!sandbox) {
        GTEST_SKIP() << "the rows with poll refused were left out: no seccomp filter can be "
                        "installed here";
    }
}

}  // namespace
}  // namespace vorn::testing
