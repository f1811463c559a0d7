# Whether the launch road, compiled under the builder's flags, can run before the C library
# starts: some flags make every function call a runtime (--coverage, -pg, -finstrument-functions,
# a sanitizer), and no option of the road's own can take that back. Such a build gets the plain
# start, and configure says why in one line; a build that goes ahead with the early start still
# checks the objects it links (launcher/CMakeLists.txt).
#
# vorn_probe_early_start(result): sets `result` to ON or OFF.
function(vorn_probe_early_start result)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" build_type)
  set(settings
      "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}"
      "-DCMAKE_CXX_FLAGS=${CMAKE_CXX_FLAGS}"
      "-DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}"
      "-DCMAKE_CXX_FLAGS_${build_type}=${CMAKE_CXX_FLAGS_${build_type}}"
      "-DCMAKE_NM=${CMAKE_NM}"
      "-DCMAKE_OBJDUMP=${CMAKE_OBJDUMP}"
      "-DVORN_CLI_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      # The architecture's row, which picks the road's system-call unit.
      "-DVORN_CLI_BUILD_EARLY_START=${VORN_CLI_BUILD_EARLY_START}"
      "-DVORN_CLI_BUILD_MACHINE=${VORN_CLI_BUILD_MACHINE}"
      "-DVORN_CLI_PIE=${VORN_CLI_PIE}"
      "-DVORN_CLI_CLOBBER_REGISTERS=${VORN_CLI_CLOBBER_REGISTERS}")
  if(CMAKE_TOOLCHAIN_FILE)
    list(APPEND settings "-DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}")
  endif()
  # Probed once for a given compiler, flags and road: a configure that changes none of them
  # keeps the answer.
  file(GLOB_RECURSE road_files ${PROJECT_SOURCE_DIR}/launcher/road/*
       ${PROJECT_SOURCE_DIR}/cmake/LaunchRoad.cmake
       ${PROJECT_SOURCE_DIR}/cmake/CheckFreestanding.cmake
       ${PROJECT_SOURCE_DIR}/cmake/early-start-probe/CMakeLists.txt)
  set(key "${settings}")
  foreach(file IN LISTS road_files)
    file(SHA256 ${file} digest)
    string(APPEND key ";${digest}")
  endforeach()
  if(NOT key STREQUAL "${VORN_CLI_EARLY_START_PROBE_KEY}")
    set(probe ${CMAKE_BINARY_DIR}/early-start-probe)
    file(REMOVE_RECURSE ${probe})
    try_compile(fits PROJECT vorn-cli-early-start-probe
                SOURCE_DIR ${PROJECT_SOURCE_DIR}/cmake/early-start-probe BINARY_DIR ${probe}
                NO_CACHE CMAKE_FLAGS ${settings} OUTPUT_VARIABLE output)
    set(reason "")
    if(NOT fits)
      # The freestanding check's message, or the compiler's first error, on one line.
      if(output MATCHES "(the launch road (needs|cannot) .*)Call Stack")
        set(reason "${CMAKE_MATCH_1}")
      elseif(output MATCHES "\n([^\n]*error[^\n]*)")
        set(reason "the launch road does not compile: ${CMAKE_MATCH_1}")
      else()
        set(reason "the launch road does not build with them")
      endif()
      string(REGEX REPLACE "[ \t\r\n]+" " " reason "${reason}")
      string(STRIP "${reason}" reason)
    endif()
    set(VORN_CLI_EARLY_START_PROBE_KEY "${key}" CACHE INTERNAL "")
    set(VORN_CLI_EARLY_START_FITS ${fits} CACHE INTERNAL "")
    set(VORN_CLI_EARLY_START_REFUSAL "${reason}" CACHE INTERNAL "")
  endif()
  if(VORN_CLI_EARLY_START_FITS)
    set(${result} ON PARENT_SCOPE)
  elseif(VORN_CLI_REQUIRE_EARLY_START)
    message(FATAL_ERROR "No early start with these compiler flags: "
                        "${VORN_CLI_EARLY_START_REFUSAL}")
  else()
    message(STATUS "No early start with these compiler flags, the launcher starts through the "
                   "C library: ${VORN_CLI_EARLY_START_REFUSAL}")
    set(${result} OFF PARENT_SCOPE)
  endif()
endfunction()
