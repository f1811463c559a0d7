# cmake -DCOMPILER="c++;--target=..." -DPIE=ON|OFF -DNM=nm -DOBJDUMP=objdump -DOBJECTS="a.o;b.o"
#       -DENTRY=name -DALLOWED="name;..." -DOUTPUT=file -DFACTS=freestanding.cmake
#       -P CheckFreestanding.cmake
# Fails when the objects need what only a started C library can serve. The linker answers most
# of it: the objects are linked alone, with no C library, no start files and no runtime, from
# ENTRY, with ALLOWED (the C library's entry point, which they hand over to) the only outside
# names they may use; an undefined reference names the symbol and the function that uses it. What
# links but cannot run before the C library starts is read from the linked file: thread-local
# storage and initializers run at start-up, any access through the thread pointer, which is not
# set yet, and in a static PIE (PIE=ON) any dynamic relocation, which the C library applies only
# when it starts. How the thread pointer is reached is the architecture's own, in FACTS (its
# road's freestanding.cmake), with the file format that objdump names for it: a road linked for
# another machine, or a machine without facts, fails the check instead of passing unread.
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

function(lines_of result)
  execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE listing ERROR_VARIABLE errors
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    refuse("${ARGN} failed: ${errors}")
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
  lines_of(sections ${OBJDUMP} -h ${OBJECTS})
  foreach(line IN LISTS sections)
    if(line MATCHES "^ *[0-9]+ \\.gnu\\.lto_")
      refuse("its objects carry GCC's link-time optimisation code (.gnu.lto_ sections), "
             "which is what would be linked, not the machine code checked: the road's files "
             "must be compiled with -fno-lto")
    endif()
  endforeach()
endfunction()

# The objects linked on their own; the linker's complaints, one a line, are the message.
function(link_alone)
  if(PIE)
    set(kind -static-pie)
  else()
    set(kind -static)
  endif()
  set(defined "")
  foreach(name IN LISTS ALLOWED)
    list(APPEND defined "-Wl,--defsym,${name}=${ENTRY}")
  endforeach()
  execute_process(COMMAND ${COMPILER} ${kind} -nostdlib -Wl,-e,${ENTRY} ${defined}
                          -o ${OUTPUT} ${OBJECTS}
                  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    string(REGEX MATCHALL "[^\n]*(in function|undefined reference|relocation)[^\n]*" lines
           "${output}")
    if(NOT lines)
      refuse("linking its objects alone failed: ${output}")
    endif()
    list(TRANSFORM lines REPLACE "^.*/" "")
    list(JOIN lines " " text)
    fail("${text}")
  endif()
endfunction()

# What of the linked file lies at `address`, a hexadecimal number: the symbol, else the section
# that holds it (such as the .got, whose entries have no name), else the address itself, from
# the lines of `nm -S` and of `objdump -h`.
function(name_at address symbols sections result)
  math(EXPR at "0x${address}")
  foreach(line IN LISTS symbols sections)
    if(line MATCHES "^([0-9a-fA-F]+) ([0-9a-fA-F]+) [A-Za-z] (.+)$")
      set(start ${CMAKE_MATCH_1})
      set(size ${CMAKE_MATCH_2})
      set(name "${CMAKE_MATCH_3}")
    elseif(line MATCHES "^ *[0-9]+ ([^ ]+) +([0-9a-fA-F]+) +([0-9a-fA-F]+) ")
      set(start ${CMAKE_MATCH_3})
      set(size ${CMAKE_MATCH_2})
      set(name "the ${CMAKE_MATCH_1} section")
    else()
      continue()
    endif()
    math(EXPR end "0x${start} + 0x${size}")
    math(EXPR start "0x${start}")
    if(at GREATER_EQUAL start AND at LESS end)
      set(${result} "${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${result} "0x${address}" PARENT_SCOPE)
endfunction()

function(check_linked)
  lines_of(sections ${OBJDUMP} -h ${OUTPUT})
  foreach(line IN LISTS sections)
    if(line MATCHES "^ *[0-9]+ (\\.tdata|\\.tbss)[ .]")
      fail("a ${CMAKE_MATCH_1} section (thread-local storage)")
    elseif(line MATCHES "^ *[0-9]+ (\\.init_array|\\.preinit_array|\\.ctors)[ .]")
      fail("a ${CMAKE_MATCH_1} section (an initializer run at start-up)")
    endif()
  endforeach()

  # The thread pointer is not set before the C library starts: any access through it (a
  # thread-local variable, the stack protector's canary) reads from address zero. Each
  # architecture reaches it its own way, which its facts spell as objdump does.
  lines_of(disassembly ${OBJDUMP} -C -d --no-show-raw-insn ${OUTPUT})
  if(NOT disassembly MATCHES "file format ${road_object_format}")
    string(REGEX MATCH "file format [^;]*" format "${disassembly}")
    refuse("the linked road's ${format} is not ${road_object_format}, the format of ${FACTS}: "
           "the compiler builds for another machine than the architecture's row names")
  endif()
  set(function "")
  foreach(line IN LISTS disassembly)
    if(line MATCHES "^[0-9a-fA-F]+ <(.+)>:$")
      set(function "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^ *[0-9a-fA-F]+:\t([^<]*)")
      if(CMAKE_MATCH_1 MATCHES "${road_thread_pointer}")
        fail("an access through the thread pointer in ${function} (thread-local storage or the "
             "stack protector's canary): ${line}")
      endif()
    endif()
  endforeach()

  # A static PIE is relocated by the C library's start, after the road has run: an address
  # that the road reads from memory instead of computing it from where the code runs would be
  # the unrelocated one.
  if(PIE)
    lines_of(relocations ${OBJDUMP} -R ${OUTPUT})
    lines_of(symbols ${NM} -C -S --defined-only ${OUTPUT})
    set(needed "")
    foreach(line IN LISTS relocations)
      if(line MATCHES "^([0-9a-fA-F]+) +(R_[A-Z0-9_]+) +(.*)$")
        set(type ${CMAKE_MATCH_2})
        set(value "${CMAKE_MATCH_3}")
        name_at(${CMAKE_MATCH_1} "${symbols}" "${sections}" where)
        # A relative relocation's value is the address it points to, unrelocated.
        if(value MATCHES "^\\*ABS\\*\\+0x([0-9a-fA-F]+)$")
          name_at(${CMAKE_MATCH_1} "${symbols}" "${sections}" value)
        endif()
        list(APPEND needed "${type} in ${where} (the address of ${value})")
      endif()
    endforeach()
    if(needed)
      list(JOIN needed ", " text)
      fail("dynamic relocations, which a static PIE's C library applies only when it starts: "
           "${text}")
    endif()
  endif()
endfunction()

# The architecture's facts, without which nothing of the linked file could be read.
if(NOT FACTS OR NOT EXISTS "${FACTS}")
  refuse("no facts of the architecture, FACTS is \"${FACTS}\": its road's freestanding.cmake "
         "names the file format and the thread pointer's spelling")
endif()
include("${FACTS}")
if(NOT road_object_format OR NOT road_thread_pointer)
  refuse("${FACTS} names no road_object_format or no road_thread_pointer")
endif()

refuse_intermediate_code()
link_alone()
check_linked()
