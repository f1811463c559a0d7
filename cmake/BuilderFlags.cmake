# The builder's flags, honoured as given: CFLAGS, CXXFLAGS and LDFLAGS as CMake reads them from
# the environment at the first configure (CMAKE_C_FLAGS, CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS),
# CPPFLAGS as below. The project adds only what the builder left open.
include(CheckCXXSourceCompiles)

# CMake has no notion of CPPFLAGS, which make and the distributions' tools pass to every compile
# before CFLAGS or CXXFLAGS. Taken from the environment at the first configure, like the others,
# and kept in the cache. debhelper appends CPPFLAGS to CFLAGS and CXXFLAGS itself, so flags that
# already hold them do not get them twice.
set(VORN_CLI_CPPFLAGS "$ENV{CPPFLAGS}" CACHE STRING
    "Preprocessor flags for every C and C++ compile; from CPPFLAGS at the first configure")
if(NOT VORN_CLI_CPPFLAGS STREQUAL "")
  foreach(language C CXX)
    string(FIND " ${CMAKE_${language}_FLAGS} " " ${VORN_CLI_CPPFLAGS} " included)
    if(included EQUAL -1)
      set(CMAKE_${language}_FLAGS "${VORN_CLI_CPPFLAGS} ${CMAKE_${language}_FLAGS}")
    endif()
  endforeach()
endif()

# Every flag of a C++ compile that the builder controls, for the checks below.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(VORN_CLI_BUILDER_CXX_FLAGS "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")

# Whether the launcher's code is optimised, as the compiler itself says under the real flags:
# a Debug build, or one with no build type and no -O, is not. Such a build works the same, but
# runs several times the instructions that the budgets allow an optimised one.
# The answer is kept for the flags it was found with, and sought again when they change.
if(NOT "${VORN_CLI_OPTIMISED_FLAGS}" STREQUAL "${VORN_CLI_BUILDER_CXX_FLAGS}")
  unset(VORN_CLI_OPTIMISED CACHE)
  unset(VORN_CLI_CXX_ASSERTIONS CACHE)
  set(VORN_CLI_OPTIMISED_FLAGS "${VORN_CLI_BUILDER_CXX_FLAGS}" CACHE INTERNAL "")
endif()
set(CMAKE_TRY_COMPILE_CONFIGURATION "${CMAKE_BUILD_TYPE}")
if(CMAKE_TRY_COMPILE_CONFIGURATION STREQUAL "")
  # With no build type, a compile has no configuration's flags at all: nor may the check.
  set(CMAKE_TRY_COMPILE_CONFIGURATION "NoBuildType")
endif()
set(CMAKE_REQUIRED_QUIET ON)
check_cxx_source_compiles([[
#ifndef __OPTIMIZE__
#error the compiler does not optimise
#endif
int main() { return 0; }
]] VORN_CLI_OPTIMISED)
# Whether the builder turned on the C++ library's assertions (-D_GLIBCXX_ASSERTIONS, as Fedora
# does): their failure report is the library's own, and it links the library's exception
# machinery, which the launcher otherwise leaves out. The builder's choice stands; the test that
# the static launcher carries none of that machinery is then skipped, saying why.
check_cxx_source_compiles([[
#include <cstddef>
#ifndef _GLIBCXX_ASSERTIONS
#error the C++ library's assertions are off
#endif
int main() { return 0; }
]] VORN_CLI_CXX_ASSERTIONS)
unset(CMAKE_REQUIRED_QUIET)
unset(CMAKE_TRY_COMPILE_CONFIGURATION)
if(NOT VORN_CLI_OPTIMISED)
  message(STATUS "The launcher is compiled without optimisation: its instruction budgets are "
                 "not tested")
endif()

# The level the builder's flags ask for: the last -O option wins, as it does for the compiler.
# The early start's absolute budget of instructions is set for GCC at -O2 and above, the
# project's builds and the distributions'; other compilers and levels run the same road with a
# tenth more or less.
string(REGEX MATCHALL " -O[^ ]*" levels " ${VORN_CLI_BUILDER_CXX_FLAGS}")
set(VORN_CLI_OPTIMISATION_LEVEL "no -O")
if(levels)
  list(GET levels -1 VORN_CLI_OPTIMISATION_LEVEL)
  string(STRIP "${VORN_CLI_OPTIMISATION_LEVEL}" VORN_CLI_OPTIMISATION_LEVEL)
endif()
set(VORN_CLI_AT_BUDGET_LEVEL OFF)
if(VORN_CLI_OPTIMISED AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU"
   AND VORN_CLI_OPTIMISATION_LEVEL MATCHES "^-O([2-9]|fast)$")
  set(VORN_CLI_AT_BUDGET_LEVEL ON)
endif()

# The project's level of checked C library functions, where the builder named none (-D or -U,
# directly or through -Wp,): the checks need optimisation, and a builder's choice is final.
set(VORN_CLI_FORTIFY "")
if(VORN_CLI_OPTIMISED AND NOT VORN_CLI_BUILDER_CXX_FLAGS MATCHES "_FORTIFY_SOURCE")
  set(VORN_CLI_FORTIFY -D_FORTIFY_SOURCE=2)
endif()
