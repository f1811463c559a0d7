// The kernel's struct sigaction as rt_sigaction reads it, in the layout most architectures share:
// the handler first, the restorer where the architecture has SA_RESTORER, the mask of 64 signals
// last. An architecture whose kernel lays it out otherwise defines its own beside its trap. Each
// member starts out zero, member by member: clang without optimisation zeroes an aggregate with a
// call of memset, which is the C library's.
#pragma once

namespace vorn::sys::arch {

inline constexpr unsigned MASK_WORDS_OF_64_SIGNALS = 64 / (8 * sizeof(unsigned long));

struct SigactionWithRestorer {
    void (*handler)(int) = nullptr;
    unsigned long flags = 0;
    void (*restorer)() = nullptr;
    unsigned long mask[MASK_WORDS_OF_64_SIGNALS] = {};
};

struct SigactionWithoutRestorer {
    void (*handler)(int) = nullptr;
    unsigned long flags = 0;
    unsigned long mask[MASK_WORDS_OF_64_SIGNALS] = {};
};

}  // namespace vorn::sys::arch
