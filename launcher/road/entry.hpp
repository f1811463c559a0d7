// The launcher's ELF entry point, vorn_entry, for this architecture: it calls
// vorn_early_start(stack) with the kernel's stack pointer, on a stack aligned as the ABI wants
// it, keeping the stack pointer and the registers that the C library's entry point reads in
// registers that the call preserves; then it puts them back and enters the C library's entry
// point as the kernel would have.
#pragma once

#if defined(__x86_64__)
#include "arch/entry_x86_64.hpp"
#elif defined(__aarch64__)
#include "arch/entry_aarch64.hpp"
#elif defined(__arm__)
#include "arch/entry_arm.hpp"
#elif defined(__i386__)
#include "arch/entry_i386.hpp"
#elif defined(__mips__) && _MIPS_SIM == _ABI64
#include "arch/entry_mips64.hpp"
#elif defined(__powerpc64__) && _CALL_ELF == 2
#include "arch/entry_powerpc64.hpp"
#elif defined(__riscv) && __riscv_xlen == 64
#include "arch/entry_riscv64.hpp"
#elif defined(__s390x__)
#include "arch/entry_s390x.hpp"
#else
#error "no early start for this architecture: build with -DVORN_CLI_EARLY_START=OFF"
#endif
