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
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORN_CLI_ARCHITECTURE)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${cross_MACHINE})
set(CMAKE_C_COMPILER ${cross_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${cross_TRIPLET}-g++)

# Libraries and headers come from the target's root only; programs run on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${cross_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
