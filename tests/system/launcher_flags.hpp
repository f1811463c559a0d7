#pragma once

namespace vorn::testing {

// What the builder's flags made of the launcher, as the compiler said it when it compiled
// launcher_flags.cpp with them. The rest of the tests' code is compiled with flags of its own.

// Optimised at all: the failure path's budget is an optimised build's.
extern const bool LAUNCHER_OPTIMISED;
// With the C++ library's assertions (-D_GLIBCXX_ASSERTIONS), whose failure report links the
// library's exception machinery into the static launcher.
extern const bool LAUNCHER_LIBRARY_ASSERTIONS;

}  // namespace vorn::testing
