// Stack traces for the launcher's own failures, on request only.
#pragma once

namespace vorn {

// True when the environment variable VORN_CLI_BACKTRACE is set to anything but "0". Read only
// on the way to an internal failure or an allocation failure, never on the launch itself.
bool stack_trace_requested();

// Writes the calling thread's stack to standard error, one frame a line, each as the file it
// lies in and the offset into that file, which `addr2line -f -C -e FILE OFFSET` turns into a
// function and a source line. Errors are ignored: this runs when all else has failed.
void write_stack_trace();

}  // namespace vorn
