// The one thing of the road's system calls that differs between architectures: how the kernel is
// called, arch::trap(number, five arguments), which returns the result or -errno, and the
// layout of the kernel's struct sigaction, arch::KernelSigaction. Each architecture has its own
// in arch/ROAD/trap.hpp; the build names the one of its row of cmake/Architectures.cmake.
#pragma once

#if !defined(VORN_ROAD_TRAP)
#error "no system-call trap for this architecture: build with -DVORN_CLI_EARLY_START=OFF"
#endif

#include VORN_ROAD_TRAP
