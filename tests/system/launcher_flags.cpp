// Compiled with the builder's flags, as the launcher is: the compiler says what they asked for.
#include "launcher_flags.hpp"

// A header of the C++ library, whose configuration turns the assertions on for _GLIBCXX_DEBUG too.
#include <cstddef>

namespace vorn::testing {

#ifdef __OPTIMIZE__
const bool LAUNCHER_OPTIMISED = true;
#else
const bool LAUNCHER_OPTIMISED = false;
#endif

#ifdef _GLIBCXX_ASSERTIONS
const bool LAUNCHER_LIBRARY_ASSERTIONS = true;
#else
const bool LAUNCHER_LIBRARY_ASSERTIONS = false;
#endif

}  // namespace vorn::testing
