# cmake -DRESULTS=DIRECTORY [-DSTRICT=ON -DEXPECTED=NAME,NAME... -DEXPECTED_ARCHITECTURES=ARCH,...]
#       -P SkipReasons.cmake
# Prints the reason of every test that the last ctest run skipped, from the XML report that
# each GoogleTest test writes into DIRECTORY when it ends (gtest_discover_tests XML_OUTPUT_DIR).
# With STRICT on, a skipped test that EXPECTED does not name fails the run, by name: ctest
# itself counts a skip among the tests that passed. The tests of an architecture of
# EXPECTED_ARCHITECTURES (NAME/ARCH) are expected to skip.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "," ";" expected "${EXPECTED}")
string(REPLACE "," ";" expected_architectures "${EXPECTED_ARCHITECTURES}")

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
  string(APPEND text "\n  ${test}: ${reason}")
  string(REGEX REPLACE "^.*/" "" parameter "${test}")
  if(NOT test IN_LIST expected AND NOT (test MATCHES "/" AND parameter IN_LIST
                                        expected_architectures))
    string(APPEND unexpected "\n  ${test}: ${reason}")
  endif()
endforeach()

if(NOT text STREQUAL "")
  message(STATUS "Why tests were skipped:${text}")
endif()
if(STRICT AND NOT unexpected STREQUAL "")
  message(FATAL_ERROR "Tests skipped that this build does not expect to skip (with "
                      "VORN_CLI_REQUIRE_TEST_TOOLS on, as in CI, none may be; a preset names "
                      "the skips of its own in VORN_CLI_EXPECTED_SKIPS):${unexpected}")
endif()
