# cmake -DNM=nm -DOBJECTS="a.a;b.o" -DALLOWED="name;..." -P CheckFreestanding.cmake
# Fails when the objects, taken together, reference any symbol that none of them defines, but
# the allowed ones.
cmake_minimum_required(VERSION 3.25)

function(symbols_of option result)
  execute_process(COMMAND ${NM} ${option} ${OBJECTS} OUTPUT_VARIABLE listing
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} ${option} failed on ${OBJECTS}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(symbols "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[0-9a-fA-F ]* [A-Za-z] (.+)$")
      list(APPEND symbols "${CMAKE_MATCH_1}")
    endif()
  endforeach()
  set(${result} "${symbols}" PARENT_SCOPE)
endfunction()

symbols_of(--undefined-only undefined)
symbols_of(--defined-only defined)
set(needed "")
foreach(symbol IN LISTS undefined)
  if(NOT symbol IN_LIST defined AND NOT symbol IN_LIST ALLOWED)
    list(APPEND needed "${symbol}")
  endif()
endforeach()
list(REMOVE_DUPLICATES needed)
if(needed)
  list(JOIN needed ", " names)
  message(FATAL_ERROR "the launch road needs what only the C library or a runtime provides: "
                      "${names}")
endif()
