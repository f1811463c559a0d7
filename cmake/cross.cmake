# Cross-builds for the architecture named by VORN_CLI_ARCHITECTURE (a name from
# cmake/Architectures.cmake, such as armhf) with Debian's cross compiler for it, whose C library
# and headers live under /usr/TRIPLET.
include(${CMAKE_CURRENT_LIST_DIR}/Architectures.cmake)
vorn_cli_architecture("${VORN_CLI_ARCHITECTURE}" cross)
if(NOT cross_NAME)
  vorn_cli_architecture_names(names)
  list(JOIN names ", " names)
  message(FATAL_ERROR "VORN_CLI_ARCHITECTURE is \"${VORN_CLI_ARCHITECTURE}\", not one of ${names}")
endif()
# CMake's own checks build in projects of their own, which read this file again.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORN_CLI_ARCHITECTURE VORN_CLI_CROSS_COMPILER)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_MACHINE})
# With VORN_CLI_CROSS_COMPILER=clang, clang compiles for the triplet instead, with the same C
# library, headers, GCC runtime and binutils, which it finds from the triplet as Debian installs
# them: the packages of the GCC cross compiler and clang are both needed.
if(NOT VORN_CLI_CROSS_COMPILER OR VORN_CLI_CROSS_COMPILER STREQUAL "gcc")
  set(CMAKE_C_COMPILER ${cross_TRIPLET}-gcc)
  set(CMAKE_CXX_COMPILER ${cross_TRIPLET}-g++)
elseif(VORN_CLI_CROSS_COMPILER STREQUAL "clang")
  set(CMAKE_C_COMPILER clang)
  set(CMAKE_CXX_COMPILER clang++)
  set(CMAKE_C_COMPILER_TARGET ${cross_TRIPLET})
  set(CMAKE_CXX_COMPILER_TARGET ${cross_TRIPLET})
  # clang's default processor for the two ARM triplets is not that of Debian's ports, which
  # Debian's GCC defaults to: ARMv5TE for armel, Thumb-2 code for armhf.
  if(cross_NAME STREQUAL "armel")
    set(CMAKE_C_FLAGS_INIT -march=armv5te)
  elseif(cross_NAME STREQUAL "armhf")
    set(CMAKE_C_FLAGS_INIT -mthumb)
  endif()
  set(CMAKE_CXX_FLAGS_INIT ${CMAKE_C_FLAGS_INIT})
  # Refused at once, saying why, where clang cannot compile for the triplet or the GCC cross
  # compiler is missing, instead of CMake's failed test program.
  if(NOT CMAKE_IN_TRY_COMPILE)
    execute_process(COMMAND clang --target=${cross_TRIPLET} -x c -c /dev/null -o /dev/null
                    RESULT_VARIABLE status ERROR_VARIABLE error)
    if(NOT status MATCHES "^[0-9]+$")
      message(FATAL_ERROR "clang not found (on Debian and Ubuntu: apt-get install clang)")
    elseif(NOT status EQUAL 0)
      message(FATAL_ERROR "this clang cannot compile for ${cross_TRIPLET}: ${error}")
    elseif(NOT IS_DIRECTORY /usr/lib/gcc-cross/${cross_TRIPLET})
      message(FATAL_ERROR "clang builds for ${cross_TRIPLET} with the GCC cross compiler's C "
                          "library and runtime, which are missing (on Debian and Ubuntu: "
                          "apt-get install ${cross_COMPILER_PACKAGE})")
    endif()
  endif()
  # The triplet's binutils, which read and disassemble its machine code.
  foreach(tool AR RANLIB NM OBJCOPY OBJDUMP READELF STRIP)
    string(TOLOWER ${tool} name)
    set(CMAKE_${tool} /usr/bin/${cross_TRIPLET}-${name})
  endforeach()
else()
  message(FATAL_ERROR "VORN_CLI_CROSS_COMPILER is \"${VORN_CLI_CROSS_COMPILER}\", not gcc or clang")
endif()

# Libraries and headers come from the target's root only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
