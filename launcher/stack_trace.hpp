// The launcher prints stack traces of its own failures, on request only.
#pragma once

namespace vorn {

// True when the environment variable VORN_CLI_BACKTRACE is set to anything but "0". Read only
// on the way to an internal failure or an allocation failure, never on the launch itself.
bool stack_trace_requested();

// Writes the calling thread's stack to standard error, one frame a line and one write a line,
// each as `#N FILE+0xOFFSET build-id HEX`: FILE the full path of the file the frame lies in,
// OFFSET the address within it, which `addr2line -f -C -e FILE 0xOFFSET` turns into a function
// and a source line, and HEX the file's build-id, which finds its debug information when the
// file itself has been stripped. Errors are ignored: this runs when all else has failed.
void write_stack_trace();

}  // namespace vorn
