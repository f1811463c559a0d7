// What a launch may cost: nothing beyond the floor that any launcher on the C library pays, the
// baseline that only reads its own path and calls execvp.
#include <gtest/gtest.h>

#include <filesystem>

#include "callgrind.hpp"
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

// The failure path takes every step up to execvp.
long instructions(const fs::path& program) {
    const auto counted =
        callgrind::instructions(VALGRIND_PATH, program, program.parent_path() / "callgrind.log");
    EXPECT_TRUE(counted) << "no instruction count from callgrind for " << program;
    return counted.value_or(0);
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
    const std::string symbols = output_of("nm " + std::string(LAUNCHER_PATH) + " 2>&1");
    EXPECT_GT(symbols.size(), 1000u) << "nm listed no symbols";
    EXPECT_EQ(symbols.find("__cxa_throw"), std::string::npos);
}

}  // namespace
}  // namespace vorn::testing
