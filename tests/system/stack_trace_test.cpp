// The stack trace of an internal failure as a reader meets it: every frame a whole line with
// its number, its file, its offset and its build-id, however long the launcher's path is.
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
Traced internal_failure_with_trace(const fs::path& launcher) {
    Start start;
    start.program = launcher;
    start.arguments = {"vorn-cli"};
    start.environment = {"VORN_CLI_BACKTRACE=1"};
    return trace_with_the_line_refused(start);
}

TEST(StackTrace, AFrameFromALongPathKeepsItsNumberOffsetAndBuildIdOnOneLine) {
    // A frame line has room for a path of some hundreds of bytes; a longer one keeps its end,
    // which names the file, after "...". Up to the longest path the kernel hands out.
    const std::size_t lengths[] = {600, 880, 1000, 1460, 2500, 4000, 4095};
    for (const std::size_t length : lengths) {
        Installation installation;
        const fs::path launcher = launcher_path_of_length(installation.directory(), length);
        ASSERT_EQ(launcher.string().size(), length)
            << "the temporary directory " << installation.directory()
            << " is too long for a launcher path of " << length;
        installation.install_at(launcher);
        fs::remove(launcher.parent_path() / "vorn");
        const Traced traced = internal_failure_with_trace(launcher);
        EXPECT_EQ(traced.end.exit_status, 101) << length;
        const std::vector<Frame> frames = stack_trace_frames(traced.end.standard_error);
        EXPECT_GE(frames.size(), 2u) << length << "\n" << traced.end.standard_error;
        const std::string id = build_id(launcher);
        int in_launcher = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].number, static_cast<int>(i)) << length;
            if (frames[i].file == launcher.string() ||
                (frames[i].file.starts_with("...") &&
                 launcher.string().ends_with(frames[i].file.substr(3)))) {
                ++in_launcher;
                EXPECT_EQ(frames[i].build_id, id) << length;
            }
        }
        EXPECT_GE(in_launcher, 1) << length << "\n" << traced.end.standard_error;
    }
}

}  // namespace
}  // namespace vorn::testing
