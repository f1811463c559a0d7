# cmake -DMODE=reset|report -DBUILD=DIRECTORY -DSOURCE=DIRECTORY -DGCOVR=PATH -P Coverage.cmake
# Run by ctest before and after the run of a coverage build: `reset` drops the counters of any
# earlier run, `report` prints gcovr's line and then branch report of launcher/, each with the
# totals, as gcovr.cfg at the top of the sources sets it.
cmake_minimum_required(VERSION 3.25)

if(MODE STREQUAL "reset")
  file(GLOB_RECURSE counters "${BUILD}/*.gcda")
  if(counters)
    file(REMOVE ${counters})
  endif()
  return()
endif()

foreach(metric lines branches)
  message("::: coverage of launcher/, ${metric}")
  set(extra)
  if(metric STREQUAL "branches")
    set(extra --branches)
  endif()
  execute_process(COMMAND "${GCOVR}" --config "${SOURCE}/gcovr.cfg" --object-directory "${BUILD}"
                          ${extra}
                  WORKING_DIRECTORY "${BUILD}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gcovr failed")
  endif()
endforeach()
