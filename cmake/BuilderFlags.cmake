# The builder's flags, honoured as given: CFLAGS, CXXFLAGS and LDFLAGS as CMake reads them from
# the environment at the first configure (CMAKE_C_FLAGS, CMAKE_CXX_FLAGS, CMAKE_EXE_LINKER_FLAGS),
# CPPFLAGS as below. The project adds only what the builder left open.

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

# The project's level of checked C library functions, where the builder named none (-D or -U,
# directly or through -Wp,): a builder's choice is final. The checks need optimisation, and the
# C library warns without it: they are added where the last -O of the builder's flags asks for
# some, as the last one wins for the compiler too.
string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
set(builder_flags " ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${build_type}}")
string(REGEX MATCHALL "[ \t]-O[^ \t]*" levels "${builder_flags}")
list(POP_BACK levels level)
set(VORN_CLI_FORTIFY "")
if(level MATCHES "-O([1-9s]|fast|g|z)?$" AND NOT builder_flags MATCHES "_FORTIFY_SOURCE")
  set(VORN_CLI_FORTIFY -D_FORTIFY_SOURCE=2)
endif()
unset(builder_flags)
unset(levels)
unset(level)
unset(build_type)
