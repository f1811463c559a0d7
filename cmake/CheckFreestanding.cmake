# cmake -DNM=nm -DOBJDUMP=objdump -DOBJECTS="a.o;b.o" -DALLOWED="name;..."
#       -P CheckFreestanding.cmake
# Fails when the objects, taken together, reference any symbol that none of them defines, but
# the allowed ones, or hold what only a started C library can serve: thread-local storage, whose
# thread pointer is not set yet, and initializers run at start-up, which have not run yet. The
# message names the cause, so that whoever reads it knows which flag or line brought it in.
cmake_minimum_required(VERSION 3.25)

# The message is the arguments run together: a list's separators in the first one stay.
function(fail what)
  string(JOIN "" rest ${ARGN})
  message(FATAL_ERROR "the launch road needs what only the C library or a runtime provides: "
                      "${what}${rest}")
endfunction()

function(refuse what)
  string(JOIN "" rest ${ARGN})
  message(FATAL_ERROR "the launch road cannot be checked: ${what}${rest}")
endfunction()

function(lines_of command result)
  execute_process(COMMAND ${command} ${OBJECTS} OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${command} failed on ${OBJECTS}: ${errors}")
  endif()
  string(REPLACE ";" "\\;" listing "${listing}")
  string(REPLACE "\n" ";" lines "${listing}")
  set(${result} "${lines}" PARENT_SCOPE)
endfunction()

# An object made for link-time optimisation holds the compiler's intermediate code, and what the
# linker links is made from that later: its symbol table and machine code, where it has any
# (GCC's fat objects), say nothing about the code that runs.
function(refuse_intermediate_code)
  foreach(object IN LISTS OBJECTS)
    file(READ "${object}" magic LIMIT 4 HEX)
    if(magic STREQUAL "4243c0de" OR magic STREQUAL "dec0170b")
      get_filename_component(name "${object}" NAME)
      refuse("${name} is LLVM bitcode for link-time optimisation, not the machine code that "
             "is linked: the road's files must be compiled with -fno-lto")
    endif()
  endforeach()
  foreach(line IN LISTS sections)
    if(line MATCHES "^ *[0-9]+ \\.gnu\\.lto_")
      refuse("its objects carry GCC's link-time optimisation code (.gnu.lto_ sections), "
           "which is what would be linked, not the machine code checked: the road's files must "
           "be compiled with -fno-lto")
    endif()
  endforeach()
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

# What usually brings a name in, for the message.
function(cause_of symbol result)
  if(symbol MATCHES "^(memset|memcpy|memmove|memcmp|bcmp|strlen)$")
    set(cause "a call that the compiler inserts for an initializer, a copy or a loop")
  elseif(symbol MATCHES "^__stack_chk_")
    set(cause "the stack protector (-fstack-protector*)")
  elseif(symbol MATCHES "^__(asan|ubsan|tsan|msan|hwasan|sanitizer)_")
    set(cause "a sanitizer's runtime (-fsanitize=)")
  elseif(symbol MATCHES "^(__gcov_|__llvm_profile|__llvm_gcov)")
    set(cause "coverage or profile instrumentation (--coverage, -fprofile-*)")
  elseif(symbol MATCHES "^(mcount|_mcount|__fentry__)$")
    set(cause "profiling (-pg)")
  elseif(symbol MATCHES "^__cyg_profile_func_")
    set(cause "-finstrument-functions")
  elseif(symbol MATCHES "^__(.*_chk|fortify_fail)")
    set(cause "_FORTIFY_SOURCE's checked functions")
  else()
    set(cause "a function of the C library or of a runtime")
  endif()
  set(${result} "${cause}" PARENT_SCOPE)
endfunction()

# Each function of the objects that references `symbol`, from the relocations of their code.
function(referrers_of symbol disassembly result)
  set(referrers "")
  set(function "")
  foreach(line IN LISTS disassembly)
    if(line MATCHES "^[0-9a-fA-F]+ <(.+)>:$")
      set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "R_[A-Z0-9_]+[ \t]+(.+)$")
      string(REGEX REPLACE "[+-]0x[0-9a-fA-F]+$" "" target "${CMAKE_MATCH_1}")
      if(target STREQUAL symbol AND NOT function STREQUAL "")
        list(APPEND referrers "${function}")
      endif()
    endif()
  endforeach()
  list(REMOVE_DUPLICATES referrers)
  set(${result} "${referrers}" PARENT_SCOPE)
endfunction()

# The objects' sections, read once: for intermediate code here, for what needs a started C
# library below.
lines_of("${OBJDUMP};-h" sections)
refuse_intermediate_code()

symbols_of("-C;--undefined-only" undefined)
symbols_of("-C;--defined-only" defined)
set(needed "")
foreach(symbol IN LISTS undefined)
  if(NOT symbol IN_LIST defined AND NOT symbol IN_LIST ALLOWED)
    list(APPEND needed "${symbol}")
  endif()
endforeach()
list(REMOVE_DUPLICATES needed)
lines_of("${OBJDUMP};-C;-dr;--no-show-raw-insn" disassembly)
if(needed)
  set(causes "")
  foreach(symbol IN LISTS needed)
    cause_of("${symbol}" cause)
    referrers_of("${symbol}" "${disassembly}" referrers)
    set(where "")
    if(referrers)
      list(JOIN referrers ", " where)
      set(where ", called from ${where}")
    endif()
    list(APPEND causes "${symbol} (${cause})${where}")
  endforeach()
  list(JOIN causes "; " text)
  fail("${text}")
endif()

foreach(line IN LISTS sections)
  if(line MATCHES "^ *[0-9]+ (\\.tdata|\\.tbss)[ .]")
    fail("a ${CMAKE_MATCH_1} section (thread-local storage)")
  elseif(line MATCHES "^ *[0-9]+ (\\.init_array|\\.preinit_array|\\.ctors)[ .]")
    fail("a ${CMAKE_MATCH_1} section (an initializer run at start-up)")
  endif()
endforeach()

# The thread pointer is not set before the C library starts: any access through it (a
# thread-local variable, the stack protector's canary) reads from address zero.
set(function "")
foreach(line IN LISTS disassembly)
  if(line MATCHES "^[0-9a-fA-F]+ <(.+)>:$")
    set(function "${CMAKE_MATCH_1}")
  elseif(line MATCHES "%fs:|%gs:|tpidr_el0")
    fail("an access through the thread pointer in ${function} (thread-local storage or the "
         "stack protector's canary): ${line}")
  endif()
endforeach()
