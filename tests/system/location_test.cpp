// Where the launcher looks for vorn, and what reading its own path costs.
#include <gtest/gtest.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// A path of exactly `length` bytes for the launcher, inside `directory`, in components short
// enough for the file system.
fs::path launcher_path_of_length(const fs::path& directory, std::size_t length) {
    const std::size_t name = std::string_view("/vorn-cli").size();
    std::size_t padding = length - directory.string().size() - name;
    std::string nested;
    while (padding > 0) {
        const std::size_t piece = std::min<std::size_t>(padding - 1, 200);
        nested += "/" + std::string(piece, 'd');
        padding -= piece + 1;
    }
    return directory.string() + nested + "/vorn-cli";
}

// The sizes of the buffers the launcher handed to readlink. The C library may read the same link
// for itself before the program starts; the launcher's reads start with the 256-byte one.
std::vector<std::string> own_path_reads(const std::vector<Call>& calls) {
    std::vector<std::string> sizes;
    for (const Call& call : calls_named(calls, "readlink")) {
        const std::string size = call.arguments.substr(call.arguments.rfind(", ") + 2);
        if (size == "256") {
            sizes.clear();
        }
        sizes.push_back(size);
    }
    return sizes;
}

TEST(Location, TheTargetLiesBesideTheLaunchersOwnFile) {
    const struct {
        const char* description;
        std::string subdirectory;
    } cases[] = {
        {"a blank in a directory name", "my dir"},
        {"a byte valid in no encoding", "\xff"},
        {"parentheses and dots", "(x).d..."},
    };
    for (const auto& row : cases) {
        Installation installation;
        const fs::path launcher = installation.directory() / row.subdirectory / "vorn-cli";
        installation.install_at(launcher);
        Start start = launch(installation);
        start.program = launcher;
        ASSERT_EQ(run(start).exit_status, 0) << row.description;
        // The probe writes its report beside itself: it ran from the subdirectory.
        std::error_code unused;
        EXPECT_TRUE(fs::exists(launcher.parent_path() / "report", unused)) << row.description;
    }
}

TEST(Location, ReadsItsOwnPathInOneCallUntilItFillsTheBuffer) {
    const struct {
        std::size_t length;
        std::vector<std::string> buffers;
    } cases[] = {
        {255, {"256"}},
        {256, {"256", "512"}},
        {600, {"256", "512", "1024"}},
    };
    for (const auto& row : cases) {
        Installation installation;
        const fs::path launcher = launcher_path_of_length(installation.directory(), row.length);
        ASSERT_EQ(launcher.string().size(), row.length);
        installation.install_at(launcher);
        Start start = launch(installation, {"x"});
        start.program = launcher;
        const Traced traced = trace(start, {"-e", "trace=readlink,execve"});
        ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
        EXPECT_EQ(own_path_reads(launcher_calls(traced)), row.buffers)
            << "a path of " << row.length;
        const std::vector<Call> execs = calls_named(traced.calls, "execve");
        ASSERT_EQ(execs.size(), 2u);
        const std::string target = launcher.parent_path().string() + "/vorn";
        EXPECT_TRUE(unescape(execs[1].arguments).starts_with("\"" + target + "\", [\"" + target))
            << "a path of " << row.length;
    }
}

TEST(Location, AnOwnPathTooLongForTheRoadsBufferIsReadOnTheHeap) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    // No path the kernel hands out on x86_64 fills 4096 bytes, so the road's five reads are made
    // to report full buffers; the read after them, from main, is real.
    const int first = own_path_read_ordinal();
    Installation installation;
    const Traced traced = trace(launch(installation, {"x"}),
                                {"-e", "trace=readlink,execve", "-e",
                                 "inject=readlink:retval=4096:when=" + std::to_string(first) +
                                     ".." + std::to_string(first + 4)});
    ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    std::vector<std::string> expected = {"256", "512", "1024", "2048", "4096"};
    if (LAUNCHER_EARLY_START) {
        // The C library reads the link for itself when it starts after the road.
        expected.push_back("4096");
    }
    expected.push_back("8192");
    EXPECT_EQ(own_path_reads(launcher_calls(traced)), expected);
    EXPECT_EQ(installation.report().arguments,
              (std::vector<std::string>{installation.target().string(), "x"}));
}

}  // namespace
}  // namespace vorn::testing
