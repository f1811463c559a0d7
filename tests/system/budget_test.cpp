// What a launch may cost: nothing beyond the floor that any launcher on the C library pays, the
// baseline that only reads its own path and calls execvp.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

std::vector<std::string> names(const std::vector<Call>& calls) {
    std::vector<std::string> names;
    for (const Call& call : calls) {
        if (!call.name.empty()) {
            names.push_back(call.name);
        }
    }
    return names;
}

// The baseline's calls, from its execve to the target's.
std::vector<std::string> baseline_calls(const Installation& installation) {
    const fs::path baseline = installation.directory() / "baseline";
    fs::copy_file(BASELINE_PATH, baseline);
    Start start = launch(installation);
    start.program = baseline;
    const Traced traced = trace(start, {});
    EXPECT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    return names(launcher_calls(traced));
}

TEST(Budget, ALaunchMakesTheCLibrarysStartUpCallsAndFiveOfItsOwn) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    Installation installation;
    std::vector<std::string> expected = baseline_calls(installation);
    // The baseline's last call is its own readlink; the C library's start-up comes before it.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(expected.back(), "readlink");
    expected.insert(expected.end() - 1, {"poll", "rt_sigaction"});
    expected.push_back("rt_sigaction");

    const Traced traced = trace(launch(installation), {});
    ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    EXPECT_EQ(names(launcher_calls(traced)), expected);
}

// The user-space instructions of one run on the failure path, which takes every step up to
// execvp, as callgrind counts them: the same figure for the same binary and environment.
long instructions(const fs::path& program) {
    const fs::path log = program.parent_path() / "callgrind.log";
    const std::string command =
        std::string(VALGRIND_PATH) +
        " --tool=callgrind --callgrind-out-file=/dev/null --log-file=" + log.string() + " " +
        program.string() + " >/dev/null 2>&1";
    EXPECT_GE(std::system(command.c_str()), 0);
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t at = line.find("Collected : "); at != std::string::npos) {
            return std::stol(line.substr(at + 12));
        }
    }
    ADD_FAILURE() << "no instruction count from callgrind for " << program;
    return 0;
}

TEST(Budget, TheFailurePathRunsAtMostATenthMoreInstructionsThanTheBaseline) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    if (std::string(VALGRIND_PATH).empty()) {
        GTEST_SKIP() << "valgrind is not installed: there is nothing to count instructions with";
    }
    Installation installation;
    fs::remove(installation.target());
    fs::copy_file(BASELINE_PATH, installation.directory() / "baseline");
    const long launcher = instructions(installation.launcher());
    const long baseline = instructions(installation.directory() / "baseline");
    ASSERT_GT(baseline, 0);
    EXPECT_LE(static_cast<double>(launcher), 1.10 * static_cast<double>(baseline))
        << "vorn-cli " << launcher << ", baseline " << baseline;
}

TEST(Budget, TheStaticLauncherCarriesNoExceptionMachinery) {
    if (!LAUNCHER_STATIC) {
        GTEST_SKIP() << "a dynamic launcher shares the C++ library instead of carrying it";
    }
    // One checked call of the C++ library (string_view::substr, say) links its whole exception
    // support and demangler: a fifth more binary.
    const std::string command = "nm " + std::string(LAUNCHER_PATH) + " 2>&1";
    FILE* symbols = popen(command.c_str(), "r");
    ASSERT_NE(symbols, nullptr);
    char line[4096];
    int lines = 0;
    while (fgets(line, sizeof line, symbols) != nullptr) {
        ++lines;
        EXPECT_EQ(std::strstr(line, "__cxa_throw"), nullptr) << line;
    }
    EXPECT_EQ(pclose(symbols), 0);
    EXPECT_GT(lines, 100) << "nm listed no symbols";
}

}  // namespace
}  // namespace vorn::testing
