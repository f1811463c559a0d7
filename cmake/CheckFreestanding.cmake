# cmake -DNM=nm -DOBJDUMP=objdump -DOBJECTS="a.a;b.o" -DALLOWED="name;..." -P CheckFreestanding.cmake
# Fails when the objects, taken together, reference any symbol that none of them defines, but
# the allowed ones, or hold what only a started C library can serve: thread-local storage, whose
# thread pointer is not set yet, and initializers run at start-up, which have not run yet.
cmake_minimum_required(VERSION 3.25)

function(fail what)
  message(FATAL_ERROR "the launch road needs what only the C library or a runtime provides: "
                      "${what}")
endfunction()

function(lines_of command result)
  execute_process(COMMAND ${command} ${OBJECTS} OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${command} failed on ${OBJECTS}")
  endif()
  string(REPLACE "\n" ";" lines "${listing}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

function(symbols_of option result)
  lines_of("${NM};${option}" lines)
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
  fail("${names}")
endif()

lines_of("${OBJDUMP};-h" sections)
foreach(line IN LISTS sections)
  if(line MATCHES "^ *[0-9]+ (\\.tdata|\\.tbss|\\.init_array|\\.preinit_array|\\.ctors)[ .]")
    fail("a ${CMAKE_MATCH_1} section")
  endif()
endforeach()
