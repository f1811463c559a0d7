// A target that the kernel refuses with ENOEXEC: a script without an interpreter line still
// runs, through /bin/sh as every shell would run it, but a binary the kernel cannot run (built
// for another machine, truncated) is reported instead of being fed to the shell as commands.
#pragma once

#include "error.hpp"

namespace vorn {

// What the first bytes of a refused file make of it.
enum class Kind {
    script,      // text the shell may run
    binary,      // a NUL byte before the first line feed, the rule shells use, or the ELF magic
    unreadable,  // the file cannot be read: the shell could not read it either
};

// Looks at the first bytes of the file at `path`.
Kind kind_of(const char* path);

// Runs the target through execvp, which hands a file refused with ENOEXEC to /bin/sh, if it is a
// script; otherwise the kernel's refusal stands. Returns only on failure.
Error run_as_script(const char* target, char** vector);

}  // namespace vorn
