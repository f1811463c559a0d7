# The launch road's sources and the options that keep its code free of the C library, shared by
# the launcher's build and by the configure-time probe that decides whether the early start can
# be built at all: both compile the same files in the same way.

# The road's sources for this build, under `launcher/road` of `source_dir`: where the launch
# starts early, its system calls made on the architecture's own trap (launcher/road/trap.hpp);
# where it starts through the C library (the plain start, the sanitizer and coverage builds, a
# dynamic launcher, an architecture whose row has no early start), through the C library's
# wrappers (launcher/road/system_calls_c_library.cpp), so that the sanitizers and the coverage
# counters see them as any other code. The configure-time probe, a project of its own that builds the
# early start to see whether it can, knows only the architecture's row.
function(vorn_road_sources source_dir result)
  set(road ${source_dir}/launcher/road)
  if(VORN_CLI_EARLY_START OR (NOT DEFINED VORN_CLI_EARLY_START AND VORN_CLI_BUILD_EARLY_START))
    set(system_calls ${road}/system_calls.cpp)
  else()
    set(system_calls ${road}/system_calls_c_library.cpp)
  endif()
  set(${result} ${road}/launch_road.cpp ${road}/process_state.cpp ${road}/target_location.cpp
      ${system_calls} PARENT_SCOPE)
endfunction()

# The register test build: before the early start returns to the entry stub it changes every
# register that a called function may change (launcher/road/clobber.hpp), so that the tests
# catch a stub that keeps something in a register the road, built by whatever compiler, may
# use. The tests build it beside the launcher; it is never the launcher that is installed.
option(VORN_CLI_CLOBBER_REGISTERS
       "Test build: the early start clobbers every caller-saved register before it returns" OFF)

# They come after the builder's flags and win over them for these files alone.
# -fno-lto: an object compiled for link-time optimisation carries the compiler's intermediate
# code, and the linker links what the optimiser makes of it then, inlined into and merged with
# code that does need the C library. Compiled to machine code here, the objects that the
# freestanding check reads are the very objects that are linked, whatever the builder's flags;
# the rest of the launcher keeps the builder's link-time optimisation. (Checking the linked
# binary instead would mean telling the road's code apart from the C library's in it.)
set(VORN_ROAD_OPTIONS -ffreestanding -fno-stack-protector -fno-exceptions -fno-rtti
    -U_FORTIFY_SOURCE -fno-lto
    # GCC turns copying loops into calls of memcpy and memset, which are the C library's.
    $<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>
    # In a static PIE the road runs before the C library relocates the executable: its code
    # reaches everything relative to where it runs, whatever the builder's flags.
    $<$<BOOL:${VORN_CLI_PIE}>:-fPIE>
    $<$<BOOL:${VORN_CLI_CLOBBER_REGISTERS}>:-DVORN_CLI_CLOBBER_REGISTERS>)

# The architecture's own road, the directory under launcher/road/arch that its row names
# (VORN_CLI_BUILD_ROAD): its trap and entry stub, which road/trap.hpp and road/entry.hpp include
# by these names, relative to themselves, and the facts that the freestanding check reads.
set(VORN_ROAD_ARCHITECTURE_DIR "")
if(VORN_CLI_BUILD_EARLY_START AND VORN_CLI_BUILD_ROAD)
  cmake_path(SET VORN_ROAD_ARCHITECTURE_DIR NORMALIZE
             ${CMAKE_CURRENT_LIST_DIR}/../launcher/road/arch/${VORN_CLI_BUILD_ROAD})
  list(APPEND VORN_ROAD_OPTIONS "-DVORN_ROAD_TRAP=\"arch/${VORN_CLI_BUILD_ROAD}/trap.hpp\""
       "-DVORN_ROAD_ENTRY=\"arch/${VORN_CLI_BUILD_ROAD}/entry.hpp\""
       "-DVORN_ROAD_CLOBBER=\"arch/${VORN_CLI_BUILD_ROAD}/clobber.hpp\"")
endif()

# The command that fails when the road's objects need anything the C library would have to
# provide, linking them on their own into `linked` as the launcher is linked (a static PIE
# where VORN_CLI_PIE is on). The outside names they may use are the C library's entry point,
# which they hand over to: `__start` on MIPS, `_start` elsewhere. What the check reads in the
# linked file is the architecture's own (launcher/road/arch/ROAD/freestanding.cmake).
# The compiler links them for the target that CMake compiles for: with the target, system root
# and external toolchain that a toolchain file gives clang, which CMake adds to its own command
# lines.
function(vorn_freestanding_check_command objects linked script result)
  set(compiler ${CMAKE_CXX_COMPILER})
  foreach(setting CMAKE_CXX_COMPILER_TARGET CMAKE_SYSROOT CMAKE_CXX_COMPILER_EXTERNAL_TOOLCHAIN)
    string(REGEX REPLACE "^CMAKE_(CXX_COMPILER_)?" "CMAKE_CXX_COMPILE_OPTIONS_" option ${setting})
    if(${setting} AND ${option})
      list(APPEND compiler "${${option}}${${setting}}")
    endif()
  endforeach()
  list(JOIN compiler "$<SEMICOLON>" compiler)
  set(${result} ${CMAKE_COMMAND} "-DCOMPILER=${compiler}" -DPIE=$<BOOL:${VORN_CLI_PIE}>
      -DNM=${CMAKE_NM} -DOBJDUMP=${CMAKE_OBJDUMP} -DENTRY=vorn_entry
      "-DALLOWED=_start$<SEMICOLON>__start" -DOUTPUT=${linked} "-DOBJECTS=${objects}"
      -DFACTS=${VORN_ROAD_ARCHITECTURE_DIR}/freestanding.cmake
      -P ${script} PARENT_SCOPE)
endfunction()
