// What selects a test, and what a skip means, said where each test is defined: the ctest labels
// that the presets and CI select tests by (ctest -L, -LE), and the skips that a build makes by
// design. Renaming a test changes nothing anywhere else.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace vorn::testing {

// Each label names one kind of test.
namespace label {
// Proves a launch: the arguments and the exit status, the failure line, the road's calls, its
// budgets. The build of every compiler and flag set of .ci/flag-sets runs these.
inline constexpr const char* launch = "launch";
// Counts what a launch costs: the launcher's own system calls or instructions, or what its
// binary carries. The coverage build's counters cost calls and instructions of their own, and
// its preset leaves these out.
inline constexpr const char* budget = "budget";
// Builds the release preset in checkouts of its own, whatever build runs it: the test preset
// runs it, the presets of other builds leave it out.
inline constexpr const char* release_preset = "release-preset";
}  // namespace label

// Gives the test `suite`.`name` its labels; LABELLED_TEST below makes one.
struct Labels {
    Labels(const char* suite, const char* name, std::initializer_list<const char*> labels);
};

// Every labelled test of this executable as "Suite.Name label,label", one a line.
void list_labels(std::ostream& out);

// Marks the running test's skip as one that this build makes by design, in its report; the
// strict skip check lets such a skip pass. Returns true, for SKIP_IN_THIS_BUILD.
bool skipping_by_design();

}  // namespace vorn::testing

// A test with ctest labels, given after its name: LABELLED_TEST(Suite, Name, label::launch).
#define LABELLED_TEST(suite, name, ...)                                                  \
    const ::vorn::testing::Labels suite##_##name##_labels{#suite, #name, {__VA_ARGS__}}; \
    TEST(suite, name)
#define LABELLED_TEST_P(suite, name, ...)                                                \
    const ::vorn::testing::Labels suite##_##name##_labels{#suite, #name, {__VA_ARGS__}}; \
    TEST_P(suite, name)

// A skip that follows from what this build is (dynamic or static, sanitized, its start, the
// architecture's row, an emulated runner), never from what the machine lacks: in a strict run
// (VORN_CLI_REQUIRE_TEST_TOOLS, as in CI) it passes, where any other skip fails the run, by name.
// Used as GTEST_SKIP is: SKIP_IN_THIS_BUILD() << "why".
#define SKIP_IN_THIS_BUILD()                      \
    if (!::vorn::testing::skipping_by_design()) { \
    } else                                        \
        GTEST_SKIP()
