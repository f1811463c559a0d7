// The one thing of the road's system calls that differs between architectures: how the kernel is
// called, arch::trap(number, five arguments), which returns the result or -errno, and the
// layout of the kernel's struct sigaction, arch::KernelSigaction.
#pragma once

#if defined(__x86_64__)
#include "arch/trap_x86_64.hpp"
#elif defined(__aarch64__)
#include "arch/trap_aarch64.hpp"
#elif defined(__arm__)
#include "arch/trap_arm.hpp"
#elif defined(__i386__)
#include "arch/trap_i386.hpp"
#elif defined(__mips__) && _MIPS_SIM == _ABI64
#include "arch/trap_mips64.hpp"
#elif defined(__powerpc64__) && _CALL_ELF == 2
#include "arch/trap_powerpc64.hpp"
#elif defined(__riscv) && __riscv_xlen == 64
#include "arch/trap_riscv64.hpp"
#elif defined(__s390x__)
#include "arch/trap_s390x.hpp"
#else
#error "no system-call trap for this architecture: build with -DVORN_CLI_EARLY_START=OFF"
#endif
