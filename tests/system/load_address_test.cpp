// Where the kernel loads the launcher: a static PIE, where the architecture's C library can
// relocate one, is loaded at another address at every start.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// Where `file` starts in the memory of process `pid`: its mapping at offset 0.
std::optional<std::uintptr_t> mapped_at(pid_t pid, const fs::path& file) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    // "START-END PERMISSIONS OFFSET DEVICE INODE PATH"
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, permissions, offset, device, inode, path;
        // The path is the rest of the line, blanks and all.
        fields >> range >> permissions >> offset >> device >> inode >> std::ws;
        std::getline(fields, path);
        if (path == file.string() && std::stoull(offset, nullptr, 16) == 0) {
            return std::stoull(range.substr(0, range.find('-')), nullptr, 16);
        }
    }
    return std::nullopt;
}

// The address the launcher is loaded at by one start of it, taken before its first instruction:
// it runs stopped under ptrace, and is killed there.
std::optional<std::uintptr_t> load_address(const fs::path& launcher) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0) {
            execl(launcher.c_str(), launcher.c_str(), nullptr);
        }
        _exit(127);
    }
    if (pid < 0) {
        ADD_FAILURE() << "fork failed";
        return std::nullopt;
    }
    // The child stops with SIGTRAP when its execve has loaded the launcher.
    int status = 0;
    std::optional<std::uintptr_t> address;
    if (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status) && WSTOPSIG(status) == SIGTRAP) {
        address = mapped_at(pid, launcher);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return address;
}

TEST(LoadAddress, TheStaticPieIsLoadedAtAnotherAddressAtEveryStart) {
    if (!LAUNCHER_PIE_BUILD) {
        SKIP_IN_THIS_BUILD()
            << "this launcher is not a static PIE: it is dynamic, or its architecture's "
               "C library cannot relocate a static executable";
    }
    if (read_file("/proc/sys/kernel/randomize_va_space").starts_with("0")) {
        GTEST_SKIP() << "address space randomization is off on this machine "
                        "(/proc/sys/kernel/randomize_va_space is 0)";
    }
    if (personality(0xffffffff) & ADDR_NO_RANDOMIZE) {
        GTEST_SKIP() << "the tests run with address space randomization off (setarch -R)";
    }
    Installation installation;
    // The kernel randomizes at least 8 bits of the address (32-bit machines): four starts at one
    // address are a chance of one in 16 million.
    std::set<std::uintptr_t> addresses;
    for (int start = 0; start < 4; ++start) {
        const std::optional<std::uintptr_t> address = load_address(installation.launcher());
        ASSERT_TRUE(address) << "no mapping of " << installation.launcher() << " found";
        addresses.insert(*address);
    }
    EXPECT_GT(addresses.size(), 1u) << "four starts, all at " << std::hex << *addresses.begin();
    const std::string header =
        output_of(shell_word(READELF_PATH) + " -h -l " + shell_word(LAUNCHER_PATH));
    EXPECT_NE(header.find("DYN (Position-Independent Executable file)"), std::string::npos)
        << header;
    EXPECT_EQ(header.find("INTERP"), std::string::npos) << header;
}

}  // namespace
}  // namespace vorn::testing
