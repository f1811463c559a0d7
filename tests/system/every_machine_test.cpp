// The cases that every machine's launcher must pass alike, each written once and run under
// every runner (runner.hpp): the native launcher, and every other architecture's under its qemu.
#include <gtest/gtest.h>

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
            GTEST_SKIP() << runner().missing << ", so the " << runner().name
                         << " launcher is neither built nor tested";
        }
    }

    const Runner& runner() const { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(, OnEveryMachine, ::testing::ValuesIn(every_runner()),
                         [](const ::testing::TestParamInfo<Runner>& info) {
                             return info.param.name;
                         });

TEST_P(OnEveryMachine, ForwardsEveryArgumentByteForByteAndTheTargetsStatus) {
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

TEST_P(OnEveryMachine, FailureLinesNameTheErrorInOneWriteAndEndWith126) {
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
         failure_line("target is the launcher itself")},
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

}  // namespace
}  // namespace vorn::testing
