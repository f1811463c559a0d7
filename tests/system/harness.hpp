// Everything a system test needs to start the built launcher and judge what it did, one concern
// a header, each readable alone; docs/DEVELOPING.md ("Adding a test") says which one each kind
// of test needs.
#pragma once

#include "elf_rewriting.hpp"   // executables that the kernel refuses
#include "failure_output.hpp"  // the failure line, the internal failure and its stack trace
#include "installation.hpp"    // the launcher beside the probe, and what the probe reports
#include "launcher_build.hpp"  // what the build made of the launcher, and the skips it implies
#include "sandbox.hpp"         // mount namespaces, seccomp filters, another user
#include "spawn.hpp"           // starting a program in a chosen process state
#include "strace.hpp"          // system calls traced, and faults injected into them
#include "text.hpp"            // files, shell words, strace's escapes, hex digits
