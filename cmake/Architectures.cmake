# The architectures vorn-cli is built, packaged and tested for, one row each. Everything that
# differs between them follows from this table and from the road's directory that a row names:
# the cross toolchain (cmake/cross.cmake), the early start, the package names, the cross
# compiler's package, the emulator, and the tests under qemu. What the machine itself decides
# (its system-call trap, its entry stub, the kernel's struct sigaction, how the thread pointer
# is reached) is written once, in launcher/road/arch/ROAD/; the system-call numbers come from
# the cross compiler's kernel headers. docs/DEVELOPING.md says how to add an architecture.
#
#   name      Debian's architecture name, which also names the preset
#   triplet   the GNU triplet: the cross compiler is TRIPLET-g++, from Debian's package
#             g++-TRIPLET (with "_" as "-"), its binutils from binutils-TRIPLET, its C library
#             under /usr/TRIPLET
#   rpm       RPM's architecture name
#   machine   what `uname -m` says on such a machine, which names the archive
#   qemu      the user-mode emulator that runs its binaries: qemu-QEMU, or qemu-QEMU-static as
#             Debian's qemu-user-static names it
#   road      the directory under launcher/road/arch/ with the machine's trap.hpp, entry.hpp and
#             freestanding.cmake; architectures of one instruction set share it
#   early     whether the launch runs from the launcher's own entry point there, before the C
#             library starts, on the road's own system calls; "no" would leave main to run it
#             through the C library's, after the C library's start-up, and the tests under qemu
#             then expect that start-up first. Where it is "yes", a build that cannot have the
#             early start fails at configure unless VORN_CLI_EARLY_START=OFF accepts the plain
#             start
#   pie       whether the static launcher is a static PIE there, loaded at another address at
#             every start: only where the C library has the start file that relocates a static
#             executable (rcrt1.o under /usr/TRIPLET/lib); elsewhere it is static, not PIE
#
# `cmake -P` runs this file with no policies of a project: those of the project's CMake.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()

# name      triplet                  rpm         machine     qemu        road        early pie
set(VORN_CLI_ARCHITECTURES
  "amd64    x86_64-linux-gnu         x86_64      x86_64      x86_64      x86_64      yes   yes"
  "arm64    aarch64-linux-gnu        aarch64     aarch64     aarch64     aarch64     yes   yes"
  "armel    arm-linux-gnueabi        armv5tel    armv5tel    arm         arm         yes   no"
  "armhf    arm-linux-gnueabihf      armv7hl     armv7l      arm         arm         yes   no"
  "i386     i686-linux-gnu           i686        i686        i386        i386        yes   yes"
  "loong64  loongarch64-linux-gnu    loongarch64 loongarch64 loongarch64 loongarch64 yes   yes"
  "mips64el mips64el-linux-gnuabi64  mips64el    mips64      mips64el    mips64      yes   no"
  "mipsel   mipsel-linux-gnu         mipsel      mips        mipsel      mips        yes   no"
  "ppc64el  powerpc64le-linux-gnu    ppc64le     ppc64le     ppc64le     powerpc64   yes   no"
  "riscv64  riscv64-linux-gnu        riscv64     riscv64     riscv64     riscv64     yes   no"
  "s390x    s390x-linux-gnu          s390x       s390x       s390x       s390x       yes   no")

# The directory that holds the roads of every architecture.
set(VORN_CLI_ROADS_DIR ${CMAKE_CURRENT_LIST_DIR}/../launcher/road/arch)
cmake_path(NORMAL_PATH VORN_CLI_ROADS_DIR)

# The names of every architecture, in the table's order.
function(vorn_cli_architecture_names out)
  set(names "")
  foreach(row IN LISTS VORN_CLI_ARCHITECTURES)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(GET fields 0 name)
    list(APPEND names ${name})
  endforeach()
  set(${out} ${names} PARENT_SCOPE)
endfunction()

# Sets PREFIX_NAME, _TRIPLET, _RPM, _MACHINE, _QEMU (the -static name) and _QEMU_COMMANDS
# (the names it may have, in the order they are looked for), _ROAD (the road's directory under
# launcher/road/arch), _EARLY_START and _PIE (booleans), _COMPILER_PACKAGE and
# _BINUTILS_PACKAGE for the architecture of that name; PREFIX_NAME is empty when there is none.
function(vorn_cli_architecture name prefix)
  set(${prefix}_NAME "" PARENT_SCOPE)
  foreach(row IN LISTS VORN_CLI_ARCHITECTURES)
    separate_arguments(fields UNIX_COMMAND "${row}")
    list(GET fields 0 row_name)
    if(row_name STREQUAL name)
      list(GET fields 1 triplet)
      list(GET fields 2 rpm)
      list(GET fields 3 machine)
      list(GET fields 4 qemu)
      list(GET fields 5 road)
      list(GET fields 6 early)
      list(GET fields 7 pie)
      string(REPLACE "_" "-" package "g++-${triplet}")
      string(REPLACE "_" "-" binutils "binutils-${triplet}")
      set(${prefix}_NAME ${name} PARENT_SCOPE)
      set(${prefix}_TRIPLET ${triplet} PARENT_SCOPE)
      set(${prefix}_RPM ${rpm} PARENT_SCOPE)
      set(${prefix}_MACHINE ${machine} PARENT_SCOPE)
      set(${prefix}_QEMU qemu-${qemu}-static PARENT_SCOPE)
      set(${prefix}_QEMU_COMMANDS qemu-${qemu} qemu-${qemu}-static PARENT_SCOPE)
      set(${prefix}_ROAD ${road} PARENT_SCOPE)
      set(${prefix}_COMPILER_PACKAGE ${package} PARENT_SCOPE)
      set(${prefix}_BINUTILS_PACKAGE ${binutils} PARENT_SCOPE)
      if(early STREQUAL "yes")
        set(${prefix}_EARLY_START TRUE PARENT_SCOPE)
      else()
        set(${prefix}_EARLY_START FALSE PARENT_SCOPE)
      endif()
      if(pie STREQUAL "yes")
        set(${prefix}_PIE TRUE PARENT_SCOPE)
      else()
        set(${prefix}_PIE FALSE PARENT_SCOPE)
      endif()
    endif()
  endforeach()
endfunction()

# Fails the configure when an architecture whose row says "early yes" lacks a file of its road:
# the early start would otherwise be built from nothing, or not at all.
function(vorn_cli_require_road name)
  vorn_cli_architecture(${name} row)
  if(NOT row_EARLY_START)
    return()
  endif()
  foreach(file trap.hpp entry.hpp freestanding.cmake)
    if(NOT EXISTS ${VORN_CLI_ROADS_DIR}/${row_ROAD}/${file})
      message(FATAL_ERROR "The row of ${name} in cmake/Architectures.cmake says early yes, but "
                          "its road has no launcher/road/arch/${row_ROAD}/${file}")
    endif()
  endforeach()
endfunction()

# Whether this machine's Debian release cannot have `package` at all, so that a test which needs
# it skips instead of failing under VORN_CLI_REQUIRE_TEST_TOOLS: apt-cache's policy offers a
# version of the release's own compiler, g++, and none of `package` (as bookworm has no loong64
# cross compiler). Where apt-cache is missing or knows no package list, nothing is known, and
# the answer is no.
function(vorn_cli_release_lacks package result)
  set(${result} FALSE PARENT_SCOPE)
  find_program(VORN_CLI_APT_CACHE apt-cache)
  if(NOT VORN_CLI_APT_CACHE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${VORN_CLI_APT_CACHE} policy g++
                          ${package}
                  OUTPUT_VARIABLE policy ERROR_QUIET)
  # One paragraph a package that the lists know: "NAME:", then indented lines, among them
  # "  Candidate: VERSION", or "(none)" when no archive offers it.
  string(REPLACE ";" "\\;" policy "${policy}")
  string(REPLACE "\n" ";" lines "${policy}")
  set(current "")
  set(offered "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^([^ ].*):$")
      set(current "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  Candidate: (.+)$" AND NOT CMAKE_MATCH_1 STREQUAL "(none)")
      list(APPEND offered "${current}")
    endif()
  endforeach()
  if("g++" IN_LIST offered AND NOT package IN_LIST offered)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

# The name of the architecture this build is for, or "" for one outside the table: the one a
# cross toolchain named, else the row whose triplet the compiler reports as its target (as
# Debian's compilers do), else the row whose machine name CMAKE_SYSTEM_PROCESSOR is.
function(vorn_cli_build_architecture out)
  if(VORN_CLI_ARCHITECTURE)
    set(${out} ${VORN_CLI_ARCHITECTURE} PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpmachine
                  OUTPUT_VARIABLE target OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  set(processor ${CMAKE_SYSTEM_PROCESSOR})
  # CMake's and other systems' spellings of x86_64 and aarch64.
  if(processor MATCHES "^(AMD64|amd64)$")
    set(processor x86_64)
  elseif(processor MATCHES "^(arm64|ARM64)$")
    set(processor aarch64)
  endif()
  vorn_cli_architecture_names(names)
  set(by_machine "")
  foreach(name IN LISTS names)
    vorn_cli_architecture(${name} row)
    if(target STREQUAL row_TRIPLET)
      set(${out} ${name} PARENT_SCOPE)
      return()
    endif()
    if(processor STREQUAL row_MACHINE AND by_machine STREQUAL "")
      set(by_machine ${name})
    endif()
  endforeach()
  set(${out} "${by_machine}" PARENT_SCOPE)
endfunction()

# `cmake -P cmake/Architectures.cmake` prints the names, one a line, for scripts such as CI's;
# with -DPRINT=packages before -P, one line a row: the name, then the Debian packages of its
# cross compiler and its binutils.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vorn_cli_architecture_names(names)
  if(DEFINED PRINT AND PRINT STREQUAL "packages")
    set(lines "")
    foreach(name IN LISTS names)
      vorn_cli_architecture(${name} row)
      list(APPEND lines "${name} ${row_COMPILER_PACKAGE} ${row_BINUTILS_PACKAGE}")
    endforeach()
  elseif(NOT DEFINED PRINT OR PRINT STREQUAL "names")
    set(lines ${names})
  else()
    message(FATAL_ERROR "PRINT is \"${PRINT}\", not names or packages")
  endif()
  list(JOIN lines "\n" lines)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${lines}")
endif()
