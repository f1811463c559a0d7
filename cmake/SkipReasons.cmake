# cmake -DLOG=Testing/Temporary/LastTest.log -P SkipReasons.cmake
# Prints the reason of every test that the last ctest run skipped, as GoogleTest wrote it:
# the lines between "FILE:LINE: Skipped" and "[  SKIPPED ] NAME".
cmake_minimum_required(VERSION 3.25)

# While ctest runs, and so when it runs this, the log is still LastTest.log.tmp.
if(EXISTS "${LOG}.tmp")
  set(LOG "${LOG}.tmp")
elseif(NOT EXISTS "${LOG}")
  return()
endif()
file(READ "${LOG}" log)
# One list entry per line. Semicolons and brackets would change how CMake splits the list: they
# stand in for themselves as words until the reasons are printed.
string(REPLACE ";" "<semicolon>" log "${log}")
string(REPLACE "[" "<open>" log "${log}")
string(REPLACE "]" "<close>" log "${log}")
string(REPLACE "\n" ";" lines "${log}")

set(test "")
set(reason "")
set(in_reason FALSE)
set(reasons "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9]+/[0-9]+ Testing: (.*)$")
    set(test "${CMAKE_MATCH_1}")
  elseif(line MATCHES ": Skipped$")
    set(in_reason TRUE)
    set(reason "")
  elseif(in_reason AND line MATCHES "^<open>  SKIPPED <close> ")
    set(in_reason FALSE)
    if(reason STREQUAL "")
      set(reason "(no reason given)")
    endif()
    list(APPEND reasons "  ${test}: ${reason}")
  elseif(in_reason)
    string(STRIP "${reason} ${line}" reason)
  endif()
endforeach()

if(reasons)
  list(SORT reasons)
  list(JOIN reasons "\n" text)
  string(REPLACE "<semicolon>" ";" text "${text}")
  string(REPLACE "<open>" "[" text "${text}")
  string(REPLACE "<close>" "]" text "${text}")
  message(STATUS "Why tests were skipped:\n${text}")
endif()
