// A target that the kernel refuses with ENOEXEC: a script without an interpreter line still
// runs, through /bin/sh as every shell would run it, but a binary the kernel cannot run (built
// for another machine, truncated) is reported instead of being fed to the shell as commands.
#pragma once

#include "error.hpp"

namespace vorn {

// Whether a refused file is a script the shell may run: it can be read (the shell could not read
// it otherwise), and its first bytes hold neither the ELF magic nor a NUL byte before the first
// line feed, the rule shells use for a binary.
bool is_script(const char* path);

// Runs the target through execvp, which hands a file refused with ENOEXEC to /bin/sh, if it is a
// script; otherwise the kernel's refusal stands. Returns only on failure.
Error run_as_script(const char* target, char** vector);

}  // namespace vorn
