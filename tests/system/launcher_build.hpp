// What the launcher under test is, as the build made it, and the skips that follow from it.
#pragma once

#include <string_view>
#include "labels.hpp"

namespace vorn::testing {

// The launcher under test carries the sanitizer runtime, which makes system calls of its own.
inline constexpr bool LAUNCHER_SANITIZED = LAUNCHER_SANITIZED_BUILD;

// The launcher under test is linked statically.
inline constexpr bool LAUNCHER_STATIC = LAUNCHER_STATIC_BUILD;

// The launcher under test runs the launch from its own entry point, before the C library starts,
// and enters the C library only when the launch cannot finish.
inline constexpr bool LAUNCHER_EARLY_START = LAUNCHER_EARLY_START_BUILD;

// The launcher under test carries gcov counters, which it writes out with system calls of its
// own before each exec and abort and at its exit.
inline constexpr bool LAUNCHER_COVERAGE = LAUNCHER_COVERAGE_BUILD;

// Counting or faulting the launcher's own system calls means nothing when the sanitizer runtime
// makes the same calls for itself at start-up.
#define SKIP_COUNTING_CALLS_IF_SANITIZED()                                               \
    if (LAUNCHER_SANITIZED) {                                                            \
        SKIP_IN_THIS_BUILD()                                                             \
            << "the sanitizer runtime makes system calls of its own, so the launcher's " \
               "cannot be counted or faulted";                                           \
    }

// A test that needs a program only a few tests use skips when configure found none (TOOL_PATH
// empty), in configure's words (TOOL_MISSING): the program and the Debian package that has it.
#define SKIP_WITHOUT(TOOL)                       \
    if (std::string_view(TOOL##_PATH).empty()) { \
        GTEST_SKIP() << TOOL##_MISSING;          \
    }

}  // namespace vorn::testing
