// The whole launch from main, with a kernel of the test's own under the launch road: its own path
// is whatever the test makes it, of any length, and the exec ends the run with a verdict on the
// target path it was given. Every other call goes to the real kernel. A kernel with 64 KiB pages
// hands out own paths of up to 64 KiB, longer than any this machine's may; they are read on the
// heap, a room for each size. The sanitizer build sees every byte written beyond one; elsewhere
// each room ends where an inaccessible page begins, so that such a byte ends the run too. When the
// exec fails, the stack trace names the launcher's file by the own path read there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "road/system_calls.hpp"
#include "road/target_location.hpp"

// The launcher's main, compiled into this test program under this name.
int launcher_main(int argc, char** argv);

#if defined(__SANITIZE_ADDRESS__)
#define VORN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VORN_ADDRESS_SANITIZER 1
#endif
#endif

#if !defined(VORN_ADDRESS_SANITIZER)
namespace {

constexpr std::size_t PAGE = 4096;

std::size_t rounded_up(std::size_t size, std::size_t unit) {
    return (size + unit - 1) / unit * unit;
}

// The mapping's start and length, kept just before the room for the delete.
struct Mapping {
    void* start;
    std::size_t length;
};

}  // namespace

// Every array gets pages of its own, its room at their end, aligned as new wants it, and a page
// that no one may touch right after. A room of a power of two, as the launcher's own path reads
// ask for, ends exactly where that page begins.
void* operator new[](std::size_t size) {
    const std::size_t room = rounded_up(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
    const std::size_t usable = rounded_up(room + sizeof(Mapping), PAGE);
    void* const start =
        mmap(nullptr, usable + PAGE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED || mprotect(static_cast<char*>(start) + usable, PAGE, PROT_NONE) != 0) {
        throw std::bad_alloc();
    }
    char* const bytes = static_cast<char*>(start) + usable - room;
    const Mapping mapping{start, usable + PAGE};
    std::memcpy(bytes - sizeof mapping, &mapping, sizeof mapping);
    return bytes;
}

void operator delete[](void* bytes) noexcept {
    if (bytes != nullptr) {
        Mapping mapping;
        std::memcpy(&mapping, static_cast<char*>(bytes) - sizeof mapping, sizeof mapping);
        munmap(mapping.start, mapping.length);
    }
}

void operator delete[](void* bytes, std::size_t) noexcept {
    operator delete[](bytes);
}
#endif

// This program's C library has no description of any error number, so that a failed launch goes
// on from its failure line to an internal failure and, when asked for, its stack trace. Only a
// refused exec asks for a description here.
extern "C" int __xpg_strerror_r(int, char*, std::size_t) noexcept {
    return -1;
}

namespace vorn {
namespace {

// What the link "/proc/self/exe" reads, and the target path the exec must be given, or whether
// the exec is refused.
std::string own_path;
std::string expected_target;
bool exec_refused = false;

long result_of(long result) {
    return result < 0 ? -errno : result;
}

// The verdict, as the process's end: a death test reads it.
constexpr int TARGET_AS_EXPECTED = 0;
constexpr int ANOTHER_TARGET = 1;

[[noreturn]] void end_with(int status, const std::string& message) {
    (void)!write(2, message.data(), message.size());
    _exit(status);
}

}  // namespace

namespace sys {

long poll_three(pollfd (&entries)[3]) {
    return result_of(poll(entries, 3, 0));
}

long set_disposition(int signal, void (*disposition)(int)) {
    struct sigaction action {};
    action.sa_handler = disposition;
    return result_of(sigaction(signal, &action, nullptr));
}

// The reader of the test's own: as the kernel reads a link, the first `size` bytes of its text
// and their count.
long read_link(const char* path, char* buffer, std::size_t size) {
    if (std::string_view(path) != LINK_PATH) {
        return -ENOENT;
    }
    const std::size_t count = std::min(size, own_path.size());
    std::memcpy(buffer, own_path.data(), count);
    return static_cast<long>(count);
}

long open_read_write(const char* path) {
    return result_of(open(path, O_RDWR));
}

long duplicate(int fd) {
    return result_of(dup(fd));
}

long duplicate_onto(int fd, int onto) {
    return result_of(dup2(fd, onto));
}

long close_descriptor(int fd) {
    return result_of(close(fd));
}

long status_flags(int fd) {
    return result_of(fcntl(fd, F_GETFL));
}

long execute(const char* path, char* const* arguments, char* const*) {
    if (exec_refused) {
        return -ENOENT;
    }
    const std::string target = path;
    if (target != expected_target || arguments[0] != path) {
        const auto differs = std::mismatch(target.begin(), target.end(), expected_target.begin(),
                                           expected_target.end());
        end_with(ANOTHER_TARGET, "a target path of " + std::to_string(target.size()) +
                                     " bytes, first different from the expected " +
                                     std::to_string(expected_target.size()) + " at byte " +
                                     std::to_string(differs.first - target.begin()) +
                                     (arguments[0] != path ? ", not in slot 0" : "") + "\n");
    }
    end_with(TARGET_AS_EXPECTED, "");
}

}  // namespace sys

namespace {

// An own path of `size` bytes, "/", a directory of varied bytes, "/" and `name`, so that a byte
// out of place shows.
std::string own_path_of_size(std::size_t size, const std::string& name) {
    std::string path = "/";
    for (std::size_t i = 0; path.size() + 1 + name.size() < size; ++i) {
        path += static_cast<char>('a' + i % 26);
    }
    return path + "/" + name;
}

void launch_as_vorn_cli() {
    char name[] = "vorn-cli";
    char* arguments[] = {name, nullptr};
    launcher_main(1, arguments);
}

TEST(OwnPathRead, AnOwnPathOfAnySizeBecomesTheTargetPathByteForByte) {
    // The longest the road's own buffer holds, then the first that the heap does, then each
    // side of the first heap room's end and texts that need two and three rooms more, up to the
    // longest a kernel with 64 KiB pages hands out.
    const std::size_t sizes[] = {4095, 4096, 8191, 8192, 8193, 8300, 16385, 40000, 65535};
    // The launcher's usual name, whose target path is shorter than the own path, and a name of
    // one byte, whose target path is longer: the room has to hold the longer of the two.
    const std::string names[] = {"vorn-cli", "v"};
    for (const std::string& name : names) {
        for (const std::size_t size : sizes) {
            own_path = own_path_of_size(size, name);
            ASSERT_EQ(own_path.size(), size);
            expected_target = own_path.substr(0, size - name.size()) + "vorn";
            EXPECT_EXIT(launch_as_vorn_cli(), ::testing::ExitedWithCode(TARGET_AS_EXPECTED), "")
                << "an own path of " << size << " bytes, named " << name;
        }
    }
}

// A frame line keeps the last 896 bytes of a longer file name, after "...".
std::string as_printed(const std::string& file) {
    constexpr std::size_t FILE_NAME_ROOM = 896;
    return file.size() > FILE_NAME_ROOM ? "\\.\\.\\." + file.substr(file.size() - FILE_NAME_ROOM)
                                        : file;
}

TEST(OwnPathRead, TheStackTraceNamesTheOwnPathReadOnTheHeap) {
    // The exec of the target path fails, its failure line becomes an internal failure, and the
    // trace names this program's frames by the own path, not by the target path written over it.
    exec_refused = true;
    const std::size_t sizes[] = {4096, 8193, 65535};
    // A name longer than the target name, and a shorter one that is no start of it.
    const std::string names[] = {"vorn-cli", "x"};
    for (const std::string& name : names) {
        for (const std::size_t size : sizes) {
            own_path = own_path_of_size(size, name);
            const auto launch_with_trace = [] {
                setenv("VORN_CLI_BACKTRACE", "1", 1);
                launch_as_vorn_cli();
            };
            EXPECT_EXIT(launch_with_trace(), ::testing::ExitedWithCode(101),
                        "stack trace:\n  #0 " + as_printed(own_path) + "\\+0x[0-9a-f]+ build-id ")
                << "an own path of " << size << " bytes, named " << name;
        }
    }
    exec_refused = false;
}

}  // namespace
}  // namespace vorn
