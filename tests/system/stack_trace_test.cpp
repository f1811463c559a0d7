// The stack trace of an internal failure as a reader meets it: every frame a whole line with
// its number, its file, its offset and its build-id, however long the launcher's path is, and
// each frame turned into a function and a line by addr2line, in the build tree and from the
// packages' debug file.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;
namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// One frame line of a stack trace: "  #N FILE+0xOFFSET", and " build-id HEX" where the object
// has one. The file's path may hold blanks, so the line is taken apart from both ends.
struct Frame {
    int number = -1;
    std::string file;
    std::string offset;  // "0x..."
    std::string build_id;
};

std::optional<Frame> parse_frame(const std::string& line) {
    const std::string lead = "  #";
    const std::size_t place = line.find(' ', lead.size());
    if (!line.starts_with(lead) || place == std::string::npos || place == lead.size() ||
        line.substr(lead.size(), place - lead.size()).find_first_not_of("0123456789") !=
            std::string::npos) {
        return std::nullopt;
    }
    Frame frame;
    frame.number = std::stoi(line.substr(lead.size(), place - lead.size()));
    std::string rest = line.substr(place + 1);
    const std::string label = " build-id ";
    if (const std::size_t id = rest.rfind(label); id != std::string::npos) {
        frame.build_id = rest.substr(id + label.size());
        rest.erase(id);
    }
    const std::size_t plus = rest.rfind("+0x");
    if (plus == std::string::npos ||
        rest.find_first_not_of("0123456789abcdef", plus + 3) != std::string::npos) {
        return std::nullopt;
    }
    frame.file = rest.substr(0, plus);
    frame.offset = rest.substr(plus + 1);
    return frame;
}

// The frame lines after the heading "stack trace:", parsed; a line that is no frame fails the
// test.
std::vector<Frame> frames_of(const std::string& text) {
    const std::string heading = "stack trace:\n";
    const std::size_t at = text.find(heading);
    EXPECT_NE(at, std::string::npos) << text;
    std::vector<Frame> frames;
    if (at == std::string::npos) {
        return frames;
    }
    for (const std::string& line : lines_of(text.substr(at + heading.size()))) {
        const std::optional<Frame> frame = parse_frame(line);
        EXPECT_TRUE(frame) << "not a whole frame line, " << line.size() << " bytes: " << line;
        if (frame) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

// A failing launch whose failure line is refused, which ends in an internal failure with a
// stack trace.
Traced internal_failure_with_trace(const fs::path& launcher) {
    Start start;
    start.program = launcher;
    start.arguments = {"vorn-cli"};
    start.environment = {"VORN_CLI_BACKTRACE=1"};
    return trace(start, {"-e", "trace=write", "-e", "inject=write:error=EIO:when=1"});
}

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

TEST(StackTrace, AFrameFromALongPathKeepsItsNumberOffsetAndBuildIdOnOneLine) {
    // A frame line has room for a path of some hundreds of bytes; a longer one keeps its end,
    // which names the file, after "...". Up to the longest path the kernel hands out.
    const std::size_t lengths[] = {600, 880, 1000, 1460, 2500, 4000, 4095};
    for (const std::size_t length : lengths) {
        Installation installation;
        const std::size_t shortest =
            installation.directory().string().size() + std::string_view("/d/vorn-cli").size();
        ASSERT_GE(length, shortest) << "the temporary directory " << installation.directory()
                                    << " is too long for a launcher path of " << length;
        const fs::path launcher = launcher_path_of_length(installation.directory(), length);
        ASSERT_EQ(launcher.string().size(), length);
        installation.install_at(launcher);
        fs::remove(launcher.parent_path() / "vorn");
        const Traced traced = internal_failure_with_trace(launcher);
        EXPECT_EQ(traced.end.exit_status, 101) << length;
        const std::vector<Frame> frames = frames_of(traced.end.standard_error);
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

// Only the static launcher is packaged for users; the sanitized one is a test build.
#define SKIP_UNLESS_SHIPPED_BUILD()                                                           \
    if (!LAUNCHER_STATIC) {                                                                   \
        GTEST_SKIP() << "only the static launcher is shipped: the packages of this dynamic, " \
                        "sanitized build are not checked against the distributions' rules";   \
    }

// The frames in the launcher's own file.
std::vector<Frame> launcher_frames(const std::string& diagnostic) {
    std::vector<Frame> frames;
    for (const Frame& frame : frames_of(diagnostic)) {
        if (fs::path(frame.file).filename() == "vorn-cli") {
            frames.push_back(frame);
        }
    }
    return frames;
}

// "launcher/launch.cpp:60", with "./" before it or " (discriminator 2)" after it.
bool names_a_line_of_ours(std::string place) {
    if (place.starts_with("./")) {
        place.erase(0, 2);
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

void unpack_debian(const fs::path& package, const fs::path& root) {
    fs::create_directories(root);
    output_of(shell_word(DPKG_DEB_PATH) + " -x " + shell_word(package.string()) + " " +
              shell_word(root.string()));
}

// The README's one command turns each frame into a function and a line: addr2line on the file
// the frame names in a build tree, on the debug file found by build-id for a packaged launcher.
TEST(StackTrace, EveryFrameOfTheLauncherResolvesToAFunctionAndOurOwnToALine) {
    SKIP_UNLESS_SHIPPED_BUILD();
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    const fs::path root = scratch.directory() / "root";
    unpack_debian(packages.debian, root);
    unpack_debian(packages.debug_symbols, root);
    const struct {
        const char* description;
        fs::path launcher;
        bool packaged;
    } cases[] = {
        {"the build tree's launcher", scratch.launcher(), false},
        {"the packaged launcher", root / "usr/bin/vorn-cli", true},
    };
    fs::remove(scratch.target());
    for (const auto& row : cases) {
        const Traced traced = internal_failure_with_trace(row.launcher);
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
