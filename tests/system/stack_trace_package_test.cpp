// A stack trace as the README tells a user to read it: each frame of the launcher turned into a
// function and a line by addr2line, in the build tree and for the archive's stripped launcher
// with the build's debug information found by build-id.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;
namespace {

// The frames in the launcher's own file.
std::vector<Frame> launcher_frames(const std::string& diagnostic) {
    std::vector<Frame> frames;
    for (const Frame& frame : stack_trace_frames(diagnostic)) {
        if (fs::path(frame.file).filename() == "vorn-cli") {
            frames.push_back(frame);
        }
    }
    return frames;
}

// "launcher/launch.cpp:60", with " (discriminator 2)" after it, and before it "./" when the
// build maps its directory to the current one, or the checkout's own path when it maps nothing,
// as a plain configure does.
bool names_a_line_of_ours(std::string place) {
    const std::string checkout = std::string(SOURCE_DIRECTORY) + "/";
    if (place.starts_with("./")) {
        place.erase(0, 2);
    } else if (place.starts_with(checkout)) {
        place.erase(0, checkout.size());
    }
    const std::size_t colon = place.find(".cpp:");
    return place.starts_with("launcher/") && colon != std::string::npos &&
           place.find_first_of("123456789", colon + 5) == colon + 5;
}

// addr2line's two lines for each offset: the function, then FILE:LINE.
std::vector<std::pair<std::string, std::string>> resolved(const fs::path& debug_information,
                                                          const std::vector<Frame>& frames) {
    std::string command =
        shell_word(ADDR2LINE_PATH) + " -f -C -e " + shell_word(debug_information.string());
    for (const Frame& frame : frames) {
        command += " " + frame.offset;
    }
    const std::vector<std::string> lines = lines_of(output_of(command));
    std::vector<std::pair<std::string, std::string>> places;
    for (std::size_t i = 0; i + 1 < lines.size(); i += 2) {
        places.emplace_back(lines[i], lines[i + 1]);
    }
    return places;
}

// The README's one command turns each frame into a function and a line: addr2line on the file
// the frame names in a build tree, on the debug file found by build-id for a packaged launcher.
TEST(StackTrace, EveryFrameOfTheLauncherResolvesToAFunctionAndOurOwnToALine) {
    SKIP_UNLESS_SHIPPED_BUILD();
    SKIP_WITHOUT(TAR);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    const fs::path root = scratch.directory() / "root";
    unpack(packages.archive, root);
    // The build's debug information kept apart where a debug package puts it, found by build-id.
    const fs::path debug_file = debug_file_by_build_id(root, build_id(LAUNCHER_PATH));
    fs::create_directories(debug_file.parent_path());
    fs::copy_file(LAUNCHER_PATH, debug_file);
    const struct {
        const char* description;
        fs::path launcher;
        bool packaged;
    } cases[] = {
        {"the build tree's launcher", scratch.launcher(), false},
        {"the packaged launcher", root / archive_top() / "bin/vorn-cli", true},
    };
    fs::remove(scratch.target());
    for (const auto& row : cases) {
        Start start;
        start.program = row.launcher;
        start.arguments = {"vorn-cli"};
        start.environment = {"VORN_CLI_BACKTRACE=1"};
        const Traced traced = trace_with_the_line_refused(start);
        ASSERT_EQ(traced.end.exit_status, 101) << row.description;
        const std::vector<Frame> frames = launcher_frames(traced.end.standard_error);
        ASSERT_FALSE(frames.empty()) << row.description << "\n" << traced.end.standard_error;

        const std::string id = build_id(row.launcher);
        fs::path debug_information = row.launcher;
        if (row.packaged) {
            debug_information = debug_file_by_build_id(root, id);
        } else if (frames[0].file.starts_with("/")) {
            debug_information = frames[0].file;
        }
        for (const Frame& frame : frames) {
            if (!frame.build_id.empty()) {
                EXPECT_EQ(frame.build_id, id) << row.description;
            }
        }
        const auto places = resolved(debug_information, frames);
        ASSERT_EQ(places.size(), frames.size()) << row.description;
        int own_lines = 0;
        for (const auto& [function, place] : places) {
            EXPECT_NE(function, "??") << row.description << " at " << place;
            own_lines += names_a_line_of_ours(place);
        }
        EXPECT_GT(own_lines, 0) << row.description << ": no frame names a line of launcher/";
        if (row.packaged) {
            // Without its debug file the packaged launcher resolves nothing.
            EXPECT_EQ(resolved(row.launcher, frames).front().first, "??") << row.description;
        }
    }
}

}  // namespace
}  // namespace vorn::testing
