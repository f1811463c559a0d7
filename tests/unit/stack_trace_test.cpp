// The stack trace names the main program's frames by the launcher's own path. A kernel with
// 64 KiB pages hands out own paths longer than the trace's buffer, which this machine's kernel
// cannot: this program answers the read of "/proc/self/exe" itself, with a text that fills
// whatever buffer it is given, as such a kernel's would. The checked form is answered too,
// which the build's _FORTIFY_SOURCE makes of the call.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "stack_trace.hpp"

namespace {

// The directory fragment a cut text leaves: a frame that shows it names no file.
constexpr char FRAGMENT = 'd';

ssize_t read_a_link_longer_than(const char* path, char* buffer, std::size_t size) {
    if (std::string_view(path) != "/proc/self/exe") {
        errno = ENOENT;
        return -1;
    }
    buffer[0] = '/';
    std::memset(buffer + 1, FRAGMENT, size - 1);
    return static_cast<ssize_t>(size);
}

}  // namespace

extern "C" ssize_t readlink(const char* path, char* buffer, std::size_t size) noexcept {
    return read_a_link_longer_than(path, buffer, size);
}

extern "C" ssize_t __readlink_chk(const char* path, char* buffer, std::size_t size,
                                  std::size_t) noexcept {
    return read_a_link_longer_than(path, buffer, size);
}

namespace vorn {
namespace {

TEST(StackTrace, AnOwnPathThatFillsTheBufferNamesTheLauncherByItsName) {
    // An exit, not _exit: the coverage build writes its counters at the exit.
    const auto trace_and_end = [] {
        write_stack_trace();
        std::exit(0);
    };
    // The first frame lies in write_stack_trace, which is linked into this program, the main one.
    EXPECT_EXIT(trace_and_end(), ::testing::ExitedWithCode(0),
                "stack trace:\n  #0 vorn-cli\\+0x[0-9a-f]+ build-id [0-9a-f]+\n");
}

}  // namespace
}  // namespace vorn
