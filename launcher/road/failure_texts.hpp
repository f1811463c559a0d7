// Every fixed text the launcher writes when it fails, which users read and scripts match. They
// are stated here alone: the launcher writes them from here, its tests expect them from here, and
// the package's own test holds a copy that a test compares with them. Plain character arrays need
// nothing of any library, so that the road could use them too.
#pragma once

#include "road/target_name.hpp"

namespace vorn {

// The failure line, status 126: FAILURE_LINE_START, TARGET_NAME, REASON_SEPARATOR, the text of
// the error and a line feed.
inline constexpr char FAILURE_LINE_START[] = "vorn-cli: failed to launch ";
inline constexpr char REASON_SEPARATOR[] = ": ";

// The text of an error number: the C library's description, OS_ERROR_START, the number in
// decimal and OS_ERROR_END.
inline constexpr char OS_ERROR_START[] = " (os error ";
inline constexpr char OS_ERROR_END[] = ")";

// The texts of the failures that have no error number worth showing.
inline constexpr char NO_PROC_MESSAGE[] = "no /proc/self/exe available. Is /proc mounted?";
inline constexpr char RELATIVE_OWN_PATH_MESSAGE[] = "/proc/self/exe gives no absolute path";
inline constexpr char SELF_TARGET_MESSAGE[] = "target is the launcher itself";

// An internal failure's diagnostic, status 101: INTERNAL_FAILURE_START, FILE:LINE of the failed
// step and a line feed; the message and a line feed; then CLOSING_LINE, or TRACE_START and the
// stack trace when a trace was asked for. The leading line feed puts the diagnostic on a line of
// its own even after a failure line that stopped half way.
inline constexpr char INTERNAL_FAILURE_START[] =
    "\nvorn-cli: internal failure in thread 'main' at ";
inline constexpr char CLOSING_LINE[] =
    "note: run with VORN_CLI_BACKTRACE=1 in the environment to print a stack trace\n";
inline constexpr char TRACE_START[] = "stack trace:\n";

// The messages of the internal failures. A refused failure line is PRINTING_FAILED followed by
// the text of the write's error; a write that took nothing fails with INCOMPLETE_WRITE.
inline constexpr char PRINTING_FAILED[] = "failed printing to stderr: ";
inline constexpr char INCOMPLETE_WRITE[] = "failed to write whole buffer";
inline constexpr char STRERROR_FAILURE[] = "strerror_r failure";
inline constexpr char ROAD_STOPPED_WRONG[] = "the launch road stopped where it cannot";

// Memory that cannot be had, before the abort: MEMORY_FAILURE_START, the size in decimal and
// MEMORY_FAILURE_END, then CLOSING_LINE or the stack trace, as in a diagnostic.
inline constexpr char MEMORY_FAILURE_START[] = "memory allocation of ";
inline constexpr char MEMORY_FAILURE_END[] = " bytes failed\n";

}  // namespace vorn
