// What the launcher writes when it fails: the failure line, the internal-failure diagnostic and
// its stack trace, taken apart.
#pragma once

#include <errno.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "road/failure_texts.hpp"

namespace vorn::testing {

// The failure line with the given text of the error, as the launcher writes it: in one write.
std::string failure_line(const std::string& error_text);

// The failure line for an operating-system error.
std::string os_error_line(int number);

// The text of an error number in a failure line or a diagnostic: the C library's description
// and " (os error N)".
std::string os_error_text(int number);

// The failure line when there is no file named vorn beside the launcher.
inline const std::string NO_TARGET = os_error_line(ENOENT);

// An internal-failure diagnostic taken apart: "\n", the header "vorn-cli: internal failure in
// thread 'main' at FILE:LINE", "\n", the message, "\n", the closing line unless a stack trace
// was asked for.
struct Diagnostic {
    std::string file;
    unsigned line = 0;
    std::string message;
};

// Whether a diagnostic closes with CLOSING_LINE: only when no stack trace was asked for.
enum class Closing { hint, none };

// The diagnostic that `text` is exactly, if it is one.
std::optional<Diagnostic> parse_diagnostic(const std::string& text,
                                           Closing closing = Closing::hint);

// One frame line of a stack trace: "  #N FILE+0xOFFSET", then " build-id HEX" where the object
// has one.
struct Frame {
    int number = -1;
    std::string file;
    std::string offset;  // "0x..."
    std::string build_id;
};

// The frame lines after the heading "stack trace:" in `text`, taken apart from both ends, since
// a file's path may hold blanks. A line there that is no whole frame fails the test.
std::vector<Frame> stack_trace_frames(const std::string& text);

// Line `line` (from 1) of `file`, a file of the checkout named from its top or as the debug
// information names it under the builder's prefix maps; empty when there is none.
std::string source_line(const std::string& file, unsigned line);

// Whether the place a diagnostic names is a call on the way to the internal failure (the
// launcher's functions for it all begin with "fail_"): a wrong file or line names something
// else.
bool names_a_call_to_fail(const Diagnostic& diagnostic);

}  // namespace vorn::testing
