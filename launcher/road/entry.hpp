// The launcher's ELF entry point, vorn_entry, for this architecture: it calls
// vorn_early_start(stack) with the kernel's stack pointer, on a stack aligned as the ABI wants
// it, keeping the stack pointer and the registers that the C library's entry point reads in
// registers that the call preserves; then it puts them back and enters the C library's entry
// point as the kernel would have. Each architecture has its own in arch/ROAD/entry.hpp; the
// build names the one of its row of cmake/Architectures.cmake.
#pragma once

#if !defined(VORN_ROAD_ENTRY)
#error "no early start for this architecture: build with -DVORN_CLI_EARLY_START=OFF"
#endif

#include VORN_ROAD_ENTRY
