# Read by ctest after the GoogleTest tests of one executable (vorn_discover_tests in
# tests/CMakeLists.txt): gives each test the labels that its definition gives (LABELLED_TEST in
# labels.hpp), from the executable's own list, besides those of the whole executable. The
# includer sets EXECUTABLE, TESTS (the executable's tests as ctest names them) and LABELS.
if(NOT EXISTS "${EXECUTABLE}")
  return()
endif()
execute_process(COMMAND "${EXECUTABLE}" --list-labels OUTPUT_VARIABLE listing
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --list-labels failed (${result}): its tests have no labels")
endif()
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^ ]+) (.+)$")
    string(REPLACE "," ";" "labels_of_${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}")
  endif()
endforeach()
foreach(test IN LISTS TESTS)
  # The test as its definition names it, from "Suite.Name", "Suite.Name/parameter  # GetParam()
  # = parameter" or "Prefix/Suite.Name/parameter".
  string(REGEX REPLACE "^([^./]*/)?([^./]*\\.[^/ ]*).*$" "\\2" defined "${test}")
  if(DEFINED "labels_of_${defined}")
    set(labels ${LABELS} ${labels_of_${defined}})
    set_tests_properties("${test}" PROPERTIES LABELS "${labels}")
  endif()
endforeach()
