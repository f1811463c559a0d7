// A target that the kernel refuses with ENOEXEC: a script without an interpreter line still
// runs, through /bin/sh as every shell would run it, but a binary the kernel cannot run (built
// for another machine, truncated) is reported instead of being fed to the shell as commands.
#pragma once

#include "error.hpp"

namespace vorn {

// Whether the file starts like a binary: a NUL byte before the first line feed in its first
// bytes, the rule shells use. A file that cannot be read is not known to be one.
bool looks_binary(const char* path);

// Runs the target through execvp, which hands a file refused with ENOEXEC to /bin/sh, unless it
// looks binary. Returns only on failure.
Error run_as_script(const char* target, char** vector);

}  // namespace vorn
