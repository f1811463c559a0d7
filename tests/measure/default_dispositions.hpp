// Every signal's disposition back to its default, whatever the process was started with.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

// The kernel's sigaction takes a zeroed action as SIG_DFL, even for the C library's two internal
// signals, which its own sigaction refuses to touch (and which GNU make leaves ignored).
inline void default_every_disposition() {
    const unsigned long default_action[4] = {};
    for (int signal = 1; signal < NSIG; ++signal) {
        syscall(SYS_rt_sigaction, signal, default_action, nullptr, sizeof(std::uint64_t));
    }
}
