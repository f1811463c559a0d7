# cmake -DRESULTS=DIRECTORY -DNAME=TEST -DREASON=TEXT -P SkippedTest.cmake
# The run of a test that is skipped before it starts: it says so, for ctest to count it skipped,
# and leaves a report with its reason in DIRECTORY, as a skipped GoogleTest test does.
cmake_minimum_required(VERSION 3.25)

string(REPLACE "&" "&amp;" text "${REASON}")
string(REPLACE "\"" "&quot;" text "${text}")
string(REPLACE "<" "&lt;" text "${text}")
string(REPLACE ">" "&gt;" text "${text}")
file(WRITE "${RESULTS}/${NAME}.xml"
     "<testsuites><testcase name=\"${NAME}\"><skipped message=\"&#x0A;${text}\"/></testcase></testsuites>\n")
message("skipped: ${REASON}")
