// What a launch may cost. With the early start, the launch road runs from the launcher's own
// entry point before the C library starts: a successful launch is the road's system calls
// (road_calls.hpp) and a few hundred instructions, within twice the floor that any launcher pays.
// With the plain start, it pays the C library's start-up as the baseline does (the floor of a
// launcher on the C library, which only reads its own path and calls execvp), and nothing more.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "harness.hpp"
#include "instruction_count.hpp"
#include "launch_inputs.hpp"
#include "launcher_flags.hpp"
#include "road_calls.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// The variables of a typical shell. The C library's start-up reads each, and the early start
// walks past them to the auxiliary vector.
constexpr int TYPICAL_VARIABLES = 50;

// The names of the traced program's calls from its own execve to the execve that hands the
// process over, that one included: a failed execve on the way counts like any other call.
std::vector<std::string> calls_to_the_hand_over(const Traced& traced) {
    const std::string own_exec = "\"" + traced.program + "\"";
    auto call = std::find_if(traced.calls.begin(), traced.calls.end(), [&](const Call& call) {
        return call.name == "execve" && unescape(call.arguments).starts_with(own_exec);
    });
    std::vector<std::string> names;
    if (call == traced.calls.end()) {
        ADD_FAILURE() << "no execve of " << own_exec << " in the trace";
        return names;
    }
    for (++call; call != traced.calls.end(); ++call) {
        if (call->name.empty()) {
            continue;  // strace's notes, such as the exit
        }
        names.push_back(call->name);
        if (call->name == "execve" && call->result.starts_with("0")) {
            break;
        }
    }
    return names;
}

// What the C library's start-up calls before `main`, taken from the baseline's launch: its
// calls up to the hand-over without its own readlink and execve.
std::vector<std::string> c_library_start_up(const Installation& installation) {
    const fs::path baseline = installation.directory() / "baseline";
    fs::copy_file(BASELINE_PATH, baseline);
    Start start = launch(installation);
    start.program = baseline;
    const Traced traced = trace(start, {});
    EXPECT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    std::vector<std::string> calls = calls_to_the_hand_over(traced);
    const std::vector<std::string> own = {named_here("readlink"), "execve"};
    EXPECT_TRUE(calls.size() >= 2 && std::equal(own.begin(), own.end(), calls.end() - 2))
        << "the baseline did not end in readlink and execve";
    calls.resize(calls.size() >= 2 ? calls.size() - 2 : 0);
    return calls;
}

LABELLED_TEST(Budget, ASuccessfulLaunchMakesOnlyTheRoadsCallsAfterWhatItsStartNeeds, label::launch,
              label::budget) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    Installation installation;
    // The early start makes no call before the road's; the plain start makes the C library's.
    std::vector<std::string> expected;
    if (!LAUNCHER_EARLY_START) {
        expected = c_library_start_up(installation);
        ASSERT_FALSE(expected.empty()) << "no start-up calls of the C library in the baseline";
    }
    const std::vector<std::string> road = road_calls_here();
    expected.insert(expected.end(), road.begin(), road.end());

    const Traced traced = trace(launch(installation, {"--flag", "value"}), {});
    ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    ASSERT_TRUE(installation.target_ran());
    EXPECT_EQ(calls_to_the_hand_over(traced), expected);
}

// The instructions of `program` in a typical environment, single-stepped.
std::optional<instruction_count::Count> instructions(const fs::path& program) {
    std::string failure;
    auto counted = instruction_count::count(
        program, {program.string()}, launch_inputs::environment_of(TYPICAL_VARIABLES), &failure);
    EXPECT_TRUE(counted) << "could not single-step " << program << ": " << failure;
    return counted;
}

// The floor (tests/measure/floor.c) makes the road's calls and its one check that the target is not
// the launcher itself, compiled with the same flags: each byte of the installation's path and
// each variable of the environment costs both about the same, and so does each flag. The road's
// own work beyond that, the checks that make its failures exact, fits in as much again. Both are
// installed as vorn-cli in directories of the same length beside the same target, so that
// neither the temporary directory nor the builder's flags move the comparison.
LABELLED_TEST(Budget, ASuccessfulEarlyLaunchRunsAtMostTwiceTheFloorsInstructions, label::launch,
              label::budget) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    if (!LAUNCHER_EARLY_START) {
        SKIP_IN_THIS_BUILD()
            << "this launcher starts through the C library, whose start-up alone runs "
               "tens of thousands of instructions: the budget is the early start's";
    }
    if (*FLOOR_PATH == '\0') {
        SKIP_IN_THIS_BUILD()
            << "the floor (tests/measure/floor.c) is written for x86_64 and aarch64 only: there "
               "is nothing to measure this machine's early start by";
    }
    Installation installation;
    Installation floor_installation;
    fs::copy_file(FLOOR_PATH, floor_installation.launcher(), fs::copy_options::overwrite_existing);
    const auto launcher = instructions(installation.launcher());
    const auto floor = instructions(floor_installation.launcher());
    ASSERT_TRUE(launcher && floor);
    ASSERT_TRUE(launcher->handed_over) << "exited with " << launcher->exit_status;
    ASSERT_TRUE(floor->handed_over) << "the floor exited with " << floor->exit_status;
    EXPECT_LE(launcher->instructions, 2 * floor->instructions)
        << "vorn-cli " << launcher->instructions << ", floor " << floor->instructions;
}

LABELLED_TEST(Budget, TheFailurePathRunsAtMostATenthMoreInstructionsThanTheBaseline, label::launch,
              label::budget) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    if (!LAUNCHER_OPTIMISED) {
        // The baseline's work is the C library's, compiled once with the distribution's own
        // flags; the launcher's report, compiled without optimisation, runs several times its
        // instructions, and the budget would measure the compiler's flags.
        SKIP_IN_THIS_BUILD()
            << "compiled without optimisation (a Debug build, or no build type and no -O "
               "in the flags): the budget is an optimised build's";
    }
    if (LAUNCHER_LIBRARY_ASSERTIONS && LAUNCHER_PIE_BUILD) {
        // The assertions' report links the C++ library's exception machinery, whose tables a
        // static PIE relocates at every start of the C library: a fifth more relocations than
        // the baseline, which is C, has.
        SKIP_IN_THIS_BUILD()
            << "built with the C++ library's assertions (-D_GLIBCXX_ASSERTIONS) as a "
               "static PIE: the failure path relocates the library's exception "
               "machinery, which the builder's flags linked in";
    }
    Installation installation;
    fs::remove(installation.target());
    fs::copy_file(BASELINE_PATH, installation.directory() / "baseline");
    const auto launcher = instructions(installation.launcher());
    const auto baseline = instructions(installation.directory() / "baseline");
    ASSERT_TRUE(launcher && baseline);
    ASSERT_EQ(launcher->exit_status, 126);
    ASSERT_EQ(baseline->exit_status, 126);
    EXPECT_LE(static_cast<double>(launcher->instructions),
              1.10 * static_cast<double>(baseline->instructions))
        << "vorn-cli " << launcher->instructions << ", baseline " << baseline->instructions;
}

LABELLED_TEST(Budget, TheStaticLauncherCarriesNoExceptionMachinery, label::launch, label::budget) {
    if (!LAUNCHER_STATIC) {
        SKIP_IN_THIS_BUILD() << "a dynamic launcher shares the C++ library instead of carrying it";
    }
    if (LAUNCHER_LIBRARY_ASSERTIONS) {
        SKIP_IN_THIS_BUILD()
            << "built with the C++ library's assertions (-D_GLIBCXX_ASSERTIONS), whose "
               "failure report links the library's exception machinery, as the builder "
               "asked";
    }
    // One checked call of the C++ library (string_view::substr, say) links its whole exception
    // support and demangler: a fifth more binary.
    const std::string symbols = output_of("nm " + shell_word(LAUNCHER_PATH) + " 2>&1");
    EXPECT_GT(symbols.size(), 1000u) << "nm listed no symbols";
    EXPECT_EQ(symbols.find("__cxa_throw"), std::string::npos);
}

}  // namespace
}  // namespace vorn::testing
