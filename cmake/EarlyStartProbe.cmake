# Whether the launch road, compiled under the builder's flags, can run before the C library
# starts: some flags make every function call a runtime (--coverage, -pg, -finstrument-functions,
# a sanitizer), and no option of the road's own can take that back. Such a build fails at
# configure, saying why in one line and that VORN_CLI_EARLY_START=OFF accepts the plain start;
# a build that goes ahead with the early start still checks the objects it links
# (launcher/CMakeLists.txt).

# The option that accepts the plain start, as every refusal names it.
set(VORN_EARLY_START_REMEDY
    "configure with -DVORN_CLI_EARLY_START=OFF to accept the plain start, which runs the C "
    "library's start-up before the launch")

# Settles VORN_CLI_EARLY_START for this build: off where the row has no early start or the
# builder turned it off, each said in one line; on where the early start builds; otherwise the
# configure fails with the reason.
function(vorn_decide_early_start)
  if(NOT VORN_CLI_BUILD_EARLY_START)
    if(VORN_CLI_BUILD_NAME)
      set(why "the row of ${VORN_CLI_BUILD_NAME} in cmake/Architectures.cmake has no early start")
    else()
      set(why "${CMAKE_SYSTEM_PROCESSOR} is no architecture of cmake/Architectures.cmake")
    endif()
    message(STATUS "The launcher starts through the C library: ${why}")
    set(VORN_CLI_EARLY_START OFF PARENT_SCOPE)
    return()
  endif()
  if(NOT VORN_CLI_EARLY_START)
    message(STATUS "The launcher starts through the C library, as VORN_CLI_EARLY_START=OFF asks")
    return()
  endif()
  set(refusal "")
  if(NOT VORN_CLI_STATIC)
    set(refusal "a dynamic launcher (VORN_CLI_STATIC=OFF) has the dynamic loader run first")
  elseif(VORN_CLI_SANITIZE)
    set(refusal "the sanitizers (VORN_CLI_SANITIZE) need their runtime started first")
  elseif(VORN_CLI_COVERAGE)
    set(refusal "the coverage counters (VORN_CLI_COVERAGE) are written by the C library")
  endif()
  if(refusal)
    message(FATAL_ERROR "No early start for ${VORN_CLI_BUILD_NAME}: ${refusal}; "
                        ${VORN_EARLY_START_REMEDY})
  endif()
  vorn_probe_early_start()
endfunction()

# Builds the road under the builder's flags once for a given compiler, flags and road, and fails
# the configure with the reason when it cannot start early.
function(vorn_probe_early_start)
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
      "-DVORN_CLI_BUILD_ROAD=${VORN_CLI_BUILD_ROAD}"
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
  if(NOT VORN_CLI_EARLY_START_FITS)
    message(FATAL_ERROR "No early start with these compiler flags; " ${VORN_EARLY_START_REMEDY}
                        ". Why: ${VORN_CLI_EARLY_START_REFUSAL}")
  endif()
endfunction()
