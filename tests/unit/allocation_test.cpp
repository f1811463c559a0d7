// Linked with the launcher's own allocation functions: every allocation that cannot be met,
// whoever asks for it, ends in the one report and SIGABRT.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

// Far beyond any address space: malloc refuses it at once, without touching memory.
constexpr std::size_t HUGE_SIZE = std::size_t{1} << 62;

// The whole of the output, but for a warning of the sanitizer runtime before it.
constexpr const char* REPORT =
    "memory allocation of 4611686018427387904 bytes failed\n"
    "note: run with VORN_CLI_BACKTRACE=1 in the environment to print "
    "a stack trace\n$";

void* volatile kept;  // keeps the allocations from being optimised away

TEST(OutOfMemory, EveryFormOfNewReportsTheSizeAndAborts) {
    EXPECT_EXIT(kept = ::operator new(HUGE_SIZE), testing::KilledBySignal(SIGABRT), REPORT);
    EXPECT_EXIT(kept = ::operator new[](HUGE_SIZE), testing::KilledBySignal(SIGABRT), REPORT);
    EXPECT_EXIT(kept = ::operator new(HUGE_SIZE, std::nothrow), testing::KilledBySignal(SIGABRT),
                REPORT);
    EXPECT_EXIT(kept = ::operator new (HUGE_SIZE, std::align_val_t{64}),
                testing::KilledBySignal(SIGABRT), REPORT);
}

TEST(OutOfMemory, AllocationsInsideTheStandardLibraryEndTheSameWay) {
    EXPECT_EXIT(kept = std::allocator<char>().allocate(HUGE_SIZE), testing::KilledBySignal(SIGABRT),
                REPORT);
    EXPECT_EXIT(
        {
            std::vector<char> bytes;
            bytes.reserve(HUGE_SIZE);
            kept = bytes.data();
        },
        testing::KilledBySignal(SIGABRT), REPORT);
}

// The trace follows the report at once: the note on how to ask for one is left out.
TEST(OutOfMemory, AStackTraceFollowsWhenAskedFor) {
    EXPECT_EXIT(
        {
            setenv("VORN_CLI_BACKTRACE", "1", 1);
            kept = ::operator new(HUGE_SIZE);
        },
        testing::KilledBySignal(SIGABRT), "bytes failed\nstack trace:\n  #0 ");
}

}  // namespace
