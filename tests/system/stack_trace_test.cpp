// The stack trace of an internal failure as a reader meets it: every frame a whole line with
// its number, its file, its offset and its build-id, however long the launcher's path is, and
// when there is no /proc to read it from.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"  // build_id

namespace vorn::testing {
namespace fs = std::filesystem;
namespace {

// A failing launch whose failure line is refused, which ends in an internal failure with a
// stack trace.
Traced internal_failure_with_trace(const fs::path& launcher,
                                   const std::function<void()>& prepare = nullptr) {
    Start start;
    start.program = launcher;
    start.arguments = {"vorn-cli"};
    start.environment = {"VORN_CLI_BACKTRACE=1"};
    start.prepare = prepare;
    return trace_with_the_line_refused(start);
}

// A frame line holds 1,024 bytes, of which a file name may take 896: the rest is room for the
// number, the offset and the build-id. A longer name keeps its last 896 bytes, which name the
// file, after "...".
constexpr std::size_t FILE_NAME_ROOM = 896;

std::string as_printed(const std::string& file) {
    return file.size() > FILE_NAME_ROOM ? "..." + file.substr(file.size() - FILE_NAME_ROOM) : file;
}

TEST(StackTrace, AFrameFromALongPathKeepsItsNumberOffsetAndBuildIdOnOneLine) {
    // Up to the longest path the kernel hands out, each side of the room's end among them.
    // Without /proc the launcher cannot read its own path, and its frames name it as it calls
    // itself.
    const struct {
        std::size_t length;  // of the launcher's path; 0 for the installation's own
        bool without_proc;
    } cases[] = {
        {600, false},  {880, false},  {895, false},  {896, false},  {897, false}, {1000, false},
        {1460, false}, {2500, false}, {4000, false}, {4095, false}, {0, true},
    };
    std::string cannot_remove_proc;
    if (LAUNCHER_SANITIZED) {
        cannot_remove_proc = "the sanitizer runtime cannot start without /proc";
    } else if (!proc_can_be_removed()) {
        cannot_remove_proc =
            "/proc cannot be removed here: neither a mount namespace nor a user namespace";
    }
    std::vector<std::string> left_out;
    for (const auto& row : cases) {
        const std::string setup = row.without_proc ? std::string("without /proc")
                                                   : "a path of " + std::to_string(row.length);
        if (row.without_proc && !cannot_remove_proc.empty()) {
            left_out.push_back(setup + ": " + cannot_remove_proc);
            continue;
        }
        Installation installation;
        fs::path launcher = installation.launcher();
        if (row.length != 0) {
            launcher = launcher_path_of_length(installation.directory(), row.length);
            ASSERT_EQ(launcher.string().size(), row.length)
                << "the temporary directory " << installation.directory()
                << " is too long for a launcher path of " << row.length;
            installation.install_at(launcher);
        }
        fs::remove(launcher.parent_path() / "vorn");
        const Traced traced =
            internal_failure_with_trace(launcher, row.without_proc ? without_proc : nullptr);
        EXPECT_EQ(traced.end.exit_status, 101) << setup;
        const std::vector<Frame> frames = stack_trace_frames(traced.end.standard_error);
        EXPECT_GE(frames.size(), 2u) << setup << "\n" << traced.end.standard_error;
        const std::string id = build_id(launcher);
        const std::string file = row.without_proc ? "vorn-cli" : as_printed(launcher.string());
        int in_launcher = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].number, static_cast<int>(i)) << setup;
            if (frames[i].build_id == id || frames[i].file == file) {
                ++in_launcher;
                EXPECT_EQ(frames[i].file, file) << setup << ", frame " << i;
                EXPECT_EQ(frames[i].build_id, id) << setup << ", frame " << i;
            }
        }
        EXPECT_GE(in_launcher, 1) << setup << "\n" << traced.end.standard_error;
    }
    if (!left_out.empty() && LAUNCHER_SANITIZED) {
        // The sanitized build leaves out the row without /proc by design; elsewhere only a /proc
        // that cannot be removed leaves it out.
        SKIP_IN_THIS_BUILD() << "rows left out: " << ::testing::PrintToString(left_out);
    }
    if (!left_out.empty()) {
        GTEST_SKIP() << "rows left out: " << ::testing::PrintToString(left_out);
    }
}

}  // namespace
}  // namespace vorn::testing
