// The frames of a stack trace that the launcher printed on its way to an internal failure,
// resolved with addr2line to the calls on that way: one check for the native launcher and for
// each emulated architecture's, each with its own addr2line.
#pragma once

#include <string>
#include <vector>

namespace vorn::testing {

// What the frames of one trace resolved to.
struct FramesResolved {
    unsigned on_the_way = 0;    // frames in the launcher that resolved to a call on the way
    bool reached_main = false;  // and the outermost of them to main's
    std::string fault;          // the first frame that is out of place, or "" when none is
};

// Resolves the frames that the trace in `standard_error` places in the file `launcher` with
// `addr2line` (a binutils addr2line for the launcher's machine) and checks that, from the
// innermost on, they follow the calls from the trace back to main, in that order. Frames
// beyond main's are the C library's start, which called it.
FramesResolved resolve_frames(const std::string& addr2line, const std::string& launcher,
                              const std::string& standard_error);

}  // namespace vorn::testing
