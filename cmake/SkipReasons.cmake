# cmake -DRESULTS=DIRECTORY [-DSTRICT=ON] -P SkipReasons.cmake
# Prints the reason of every test that the last ctest run skipped, from the XML report that
# each GoogleTest test writes into DIRECTORY when it ends (gtest_discover_tests XML_OUTPUT_DIR).
# With STRICT on, a skipped test fails the run, by name, unless its report marks the skip as one
# that the build makes by design (the property that SKIP_IN_THIS_BUILD records, in
# tests/system/labels.hpp): ctest itself counts a skip among the tests that passed.
cmake_minimum_required(VERSION 3.25)

# A parameterized test's name holds a "/", so its report lies in a directory of its own.
file(GLOB_RECURSE reports "${RESULTS}/*.xml")
set(text "")
set(unexpected "")
foreach(report IN LISTS reports)
  file(READ "${report}" xml)
  string(FIND "${xml}" "<skipped message=\"" at)
  if(at EQUAL -1)
    continue()
  endif()
  # The message attribute: "FILE:LINE", a line feed, then the reason.
  math(EXPR at "${at} + 18")
  string(SUBSTRING "${xml}" ${at} -1 message)
  string(FIND "${message}" "\"" end)
  string(SUBSTRING "${message}" 0 ${end} message)
  string(FIND "${message}" "&#x0A;" reason_at)
  set(reason "(no reason given)")
  if(NOT reason_at EQUAL -1)
    math(EXPR reason_at "${reason_at} + 6")
    string(SUBSTRING "${message}" ${reason_at} -1 reason)
  endif()
  string(REPLACE "&#x0A;" " " reason "${reason}")
  string(REPLACE "&quot;" "\"" reason "${reason}")
  string(REPLACE "&apos;" "'" reason "${reason}")
  string(REPLACE "&lt;" "<" reason "${reason}")
  string(REPLACE "&gt;" ">" reason "${reason}")
  string(REPLACE "&amp;" "&" reason "${reason}")
  file(RELATIVE_PATH test "${RESULTS}" "${report}")
  string(REGEX REPLACE "\\.xml$" "" test "${test}")
  string(FIND "${xml}" "<property name=\"expected_skip\"" by_design)
  if(by_design EQUAL -1)
    string(APPEND text "\n  ${test}: ${reason}")
    string(APPEND unexpected "\n  ${test}: ${reason}")
  else()
    string(APPEND text "\n  ${test}: ${reason} (by this build's design)")
  endif()
endforeach()

if(NOT text STREQUAL "")
  message(STATUS "Why tests were skipped:${text}")
endif()
if(STRICT AND NOT unexpected STREQUAL "")
  message(FATAL_ERROR "Tests skipped that this build does not expect to skip (with "
                      "VORN_CLI_REQUIRE_TEST_TOOLS on, as in CI, none may be but those that "
                      "the test marks as this build's by design):${unexpected}")
endif()
