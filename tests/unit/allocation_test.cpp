// Linked with the launcher's own allocation functions: every allocation that cannot be met,
// whoever asks for it, ends in the one report and SIGABRT.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "road/failure_texts.hpp"

namespace {

// Far beyond any address space: malloc refuses it at once, without touching memory.
constexpr std::size_t HUGE_SIZE = std::size_t{1} << 62;

// The whole of the output, but for a warning of the sanitizer runtime before it.
const std::string REPORT = std::string(vorn::MEMORY_FAILURE_START) + "4611686018427387904" +
                           vorn::MEMORY_FAILURE_END + vorn::CLOSING_LINE + "$";

void* volatile kept;  // keeps the allocations from being optimised away

TEST(OutOfMemory, EveryFormOfNewReportsTheSizeAndAborts) {
    EXPECT_EXIT(kept = ::operator new(HUGE_SIZE), testing::KilledBySignal(SIGABRT), REPORT);
    EXPECT_EXIT(kept = ::operator new[](HUGE_SIZE), testing::KilledBySignal(SIGABRT), REPORT);
    EXPECT_EXIT(kept = ::operator new(HUGE_SIZE, std::nothrow), testing::KilledBySignal(SIGABRT),
                REPORT);
    EXPECT_EXIT(kept = ::operator new (HUGE_SIZE, std::align_val_t{64}),
                testing::KilledBySignal(SIGABRT), REPORT);
    EXPECT_EXIT(kept = ::operator new[](HUGE_SIZE, std::align_val_t{64}, std::nothrow),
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
        testing::KilledBySignal(SIGABRT),
        std::string(vorn::MEMORY_FAILURE_END) + vorn::TRACE_START + "  #0 ");
}

// Every form of new gives memory that is there and aligned, and the matching form of delete
// takes it back: the C++ library's own calls of them all come here too.
TEST(Allocation, EveryFormOfNewGivesAlignedMemoryThatItsDeleteTakesBack) {
    constexpr std::size_t SIZE = 100;
    constexpr std::align_val_t WIDE{256};
    const auto usable = [](void* memory, std::size_t alignment) {
        if (memory == nullptr || reinterpret_cast<std::uintptr_t>(memory) % alignment != 0) {
            return false;
        }
        std::memset(memory, 0x5a, SIZE);
        return static_cast<unsigned char*>(memory)[SIZE - 1] == 0x5a;
    };
    const std::size_t plain = alignof(std::max_align_t);
    void* memory = ::operator new(SIZE);
    EXPECT_TRUE(usable(memory, plain));
    ::operator delete(memory);
    memory = ::operator new[](SIZE);
    EXPECT_TRUE(usable(memory, plain));
    ::operator delete[](memory);
    memory = ::operator new(SIZE);
    EXPECT_TRUE(usable(memory, plain));
    ::operator delete(memory, SIZE);
    memory = ::operator new[](SIZE);
    EXPECT_TRUE(usable(memory, plain));
    ::operator delete[](memory, SIZE);
    memory = ::operator new(SIZE, std::nothrow);
    EXPECT_TRUE(usable(memory, plain));
    ::operator delete(memory, std::nothrow);
    memory = ::operator new[](SIZE, std::nothrow);
    EXPECT_TRUE(usable(memory, plain));
    ::operator delete[](memory, std::nothrow);
    memory = ::operator new(SIZE, WIDE);
    EXPECT_TRUE(usable(memory, 256));
    ::operator delete(memory, WIDE);
    memory = ::operator new[](SIZE, WIDE);
    EXPECT_TRUE(usable(memory, 256));
    ::operator delete[](memory, WIDE);
    memory = ::operator new(SIZE, WIDE);
    EXPECT_TRUE(usable(memory, 256));
    ::operator delete(memory, SIZE, WIDE);
    memory = ::operator new[](SIZE, WIDE);
    EXPECT_TRUE(usable(memory, 256));
    ::operator delete[](memory, SIZE, WIDE);
    memory = ::operator new(SIZE, WIDE, std::nothrow);
    EXPECT_TRUE(usable(memory, 256));
    ::operator delete(memory, WIDE, std::nothrow);
    memory = ::operator new[](SIZE, WIDE, std::nothrow);
    EXPECT_TRUE(usable(memory, 256));
    ::operator delete[](memory, WIDE, std::nothrow);
    // A request for nothing still gives memory of its own.
    void* first = ::operator new(0);
    void* second = ::operator new(0, WIDE);
    EXPECT_NE(first, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_NE(first, second);
    ::operator delete(first);
    ::operator delete(second, WIDE);
}

}  // namespace
