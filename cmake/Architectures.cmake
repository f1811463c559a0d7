# The architectures vorn-cli is built, packaged and tested for, one row each. Everything that
# differs between them follows from this table: the cross toolchain (cmake/cross.cmake), the
# early start, the package names, and the tests under qemu. The road's trap and entry stub for
# the architecture (launcher/road/arch/) follow from the compiler's target.
#
#   name      Debian's architecture name, which also names the preset
#   triplet   the GNU triplet: the cross compiler is TRIPLET-g++, from Debian's package
#             g++-TRIPLET (with "_" as "-"), its C library under /usr/TRIPLET
#   rpm       RPM's architecture name
#   machine   what `uname -m` says on such a machine, which names the archive
#   qemu      the user-mode emulator that runs its binaries: qemu-QEMU-static (bookworm's
#             qemu-user-static, trixie's too) or qemu-QEMU (trixie's and sid's qemu-user),
#             whichever is there
#   early     whether the launch runs from the launcher's own entry point there, before the C
#             library starts, on the road's own system calls; "no" would leave main to run it
#             through the C library's, after the C library's start-up, and the tests under qemu
#             then expect that start-up first
#   pie       whether the static launcher is a static PIE there, loaded at another address at
#             every start: only where the C library has the start file that relocates a static
#             executable (rcrt1.o under /usr/TRIPLET/lib); elsewhere it is static, not PIE
#
# name      triplet                  rpm       machine   qemu      early pie
set(VORN_CLI_ARCHITECTURES
  "amd64    x86_64-linux-gnu         x86_64    x86_64    x86_64    yes   yes"
  "arm64    aarch64-linux-gnu        aarch64   aarch64   aarch64   yes   yes"
  "armel    arm-linux-gnueabi        armv5tel  armv5tel  arm       yes   no"
  "armhf    arm-linux-gnueabihf      armv7hl   armv7l    arm       yes   no"
  "i386     i686-linux-gnu           i686      i686      i386      yes   yes"
  "mips64el mips64el-linux-gnuabi64  mips64el  mips64    mips64el  yes   no"
  "ppc64el  powerpc64le-linux-gnu    ppc64le   ppc64le   ppc64le   yes   no"
  "riscv64  riscv64-linux-gnu        riscv64   riscv64   riscv64   yes   no"
  "s390x    s390x-linux-gnu          s390x     s390x     s390x     yes   no")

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

# Sets PREFIX_NAME, _TRIPLET, _RPM, _MACHINE, _QEMU (the emulator's command names, the first
# one found serving), _EARLY_START and _PIE (booleans) and _COMPILER_PACKAGE for the
# architecture of that name; PREFIX_NAME is empty when there is none.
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
      list(GET fields 5 early)
      list(GET fields 6 pie)
      string(REPLACE "_" "-" package "g++-${triplet}")
      set(${prefix}_NAME ${name} PARENT_SCOPE)
      set(${prefix}_TRIPLET ${triplet} PARENT_SCOPE)
      set(${prefix}_RPM ${rpm} PARENT_SCOPE)
      set(${prefix}_MACHINE ${machine} PARENT_SCOPE)
      set(${prefix}_QEMU qemu-${qemu}-static qemu-${qemu} PARENT_SCOPE)
      set(${prefix}_COMPILER_PACKAGE ${package} PARENT_SCOPE)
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

# `cmake -P cmake/Architectures.cmake` prints the names, one a line, for scripts such as CI's.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  vorn_cli_architecture_names(names)
  list(JOIN names "\n" names)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo "${names}")
endif()
