// The kernel's struct sigaction as rt_sigaction reads it, in the layout most architectures share:
// the handler first, the restorer where the architecture has SA_RESTORER, the mask of 64 signals
// last; MIPS's, 32-bit and 64-bit alike, puts the flags first and holds a mask of 128 signals.
// An architecture whose kernel lays it out otherwise still defines its own beside its trap. Each
// is made for one disposition with no flags and an empty mask, member by member: an aggregate
// zeroed at once becomes a call of memset (clang without optimisation, GCC optimising for size),
// which is the C library's.
#pragma once

namespace vorn::sys::arch {

inline constexpr unsigned MASK_WORDS_OF_64_SIGNALS = 64 / (8 * sizeof(unsigned long));

struct SigactionWithRestorer {
    explicit SigactionWithRestorer(void (*disposition)(int)) {
        handler = disposition;
        flags = 0;
        restorer = nullptr;
        for (unsigned long& word : mask) {
            word = 0;
        }
    }

    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    unsigned long mask[MASK_WORDS_OF_64_SIGNALS];
};

struct SigactionWithoutRestorer {
    explicit SigactionWithoutRestorer(void (*disposition)(int)) {
        handler = disposition;
        flags = 0;
        for (unsigned long& word : mask) {
            word = 0;
        }
    }

    void (*handler)(int);
    unsigned long flags;
    unsigned long mask[MASK_WORDS_OF_64_SIGNALS];
};

struct SigactionOfMips {
    explicit SigactionOfMips(void (*disposition)(int)) {
        flags = 0;
        handler = disposition;
        for (unsigned long& word : mask) {
            word = 0;
        }
    }

    unsigned int flags;
    void (*handler)(int);
    unsigned long mask[128 / (8 * sizeof(unsigned long))];
};

}  // namespace vorn::sys::arch
