// A "vorn" that leads back to the launcher itself: refused at once, never an endless chain of
// execs.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// A loop of execs never ends by itself; a launch that ends in time did not loop.
constexpr int SELF_LAUNCH_TIME_LIMIT_SECONDS = 5;

struct SelfLaunch {
    const char* description;
    std::function<void(const Installation&, Start&)> arrange;
    // Execs after the launcher's own: a second generation that is reached through a link and
    // finds that it was executed by the path it would launch.
    int execs;
};

void name_the_launcher_vorn(const Installation& installation, Start& start) {
    fs::remove(installation.target());
    fs::rename(installation.launcher(), installation.target());
    start.program = installation.target();
}

TEST(SelfLaunch, EndsAtOnceWithTheMessageAnd126) {
    const SelfLaunch cases[] = {
        {"a symbolic link vorn -> vorn-cli",
         [](const Installation& i, Start&) { link_vorn_to_the_launcher(i); }, 1},
        {"a symbolic link vorn -> vorn-cli, started through the link",
         [](const Installation& i, Start& start) {
             link_vorn_to_the_launcher(i);
             start.program = i.target();
         },
         0},
        {"a hard link vorn to the launcher",
         [](const Installation& i, Start&) {
             fs::remove(i.target());
             fs::create_hard_link(i.launcher(), i.target());
         },
         1},
        {"the launcher file itself named vorn", name_the_launcher_vorn, 0},
        // Its own path names "vorn" already, whatever it was executed by.
        {"the launcher file itself named vorn, started by a relative path",
         [](const Installation& i, Start& start) {
             name_the_launcher_vorn(i, start);
             start.program = "./vorn";
             start.working_directory = i.directory();
         },
         0},
    };
    // The file name the kernel was given comes from the auxiliary vector, which the early start
    // finds past the environment: an empty environment must not change what it finds.
    const struct {
        const char* description;
        std::optional<std::vector<std::string>> environment;
    } environments[] = {
        {"the test's environment", std::nullopt},
        {"an empty environment", std::vector<std::string>{}},
    };
    const std::string line = failure_line(SELF_TARGET_MESSAGE);
    for (const auto& environment : environments) {
        for (const SelfLaunch& row : cases) {
            const std::string setup = std::string(row.description) + ", " + environment.description;
            Installation installation;
            Start start = launch(installation, {"a"});
            row.arrange(installation, start);
            start.environment = environment.environment;
            start.time_limit_seconds = SELF_LAUNCH_TIME_LIMIT_SECONDS;
            const Traced traced = trace(start, {"-e", "trace=execve,write"});
            if (traced.end.timed_out) {
                ADD_FAILURE() << setup << ": still execing after " << SELF_LAUNCH_TIME_LIMIT_SECONDS
                              << " s";
                continue;
            }
            EXPECT_EQ(traced.end.exit_status, 126) << setup;
            EXPECT_EQ(traced.end.standard_error, line) << setup;
            EXPECT_EQ(stderr_writes(traced.calls), std::vector{line}) << setup;
            EXPECT_EQ(traced.end.standard_output, "") << setup;
            const std::vector<Call> execs = calls_named(traced.calls, "execve");
            EXPECT_EQ(static_cast<int>(execs.size()) - 1, row.execs) << setup;
            for (std::size_t i = 1; i < execs.size(); ++i) {
                EXPECT_TRUE(
                    unescape(execs[i].arguments).starts_with("\"" + installation.target().string()))
                    << setup << ": " << unescape(execs[i].arguments);
            }
        }
    }
}

}  // namespace
}  // namespace vorn::testing
