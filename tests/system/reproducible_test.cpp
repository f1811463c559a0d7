// Two checkouts of the same sources in different directories, built with the project's presets
// and packaged with the same SOURCE_DATE_EPOCH, give a byte-identical launcher, debug information
// and all, and archive.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// A checkout's sources are what git tracks or would add; those of a tree without .git, such as
// an unpacked source tarball, are every file but the build trees.
bool sources_are_a_checkout() {
    return fs::exists(fs::path(SOURCE_DIRECTORY) / ".git");
}

std::vector<fs::path> source_files() {
    const fs::path source = SOURCE_DIRECTORY;
    std::vector<fs::path> files;
    if (!sources_are_a_checkout()) {
        for (auto entry = fs::recursive_directory_iterator(source);
             entry != fs::recursive_directory_iterator(); ++entry) {
            const std::string name = entry->path().filename().string();
            // A build tree is any directory with a CMake cache, as dh's obj-ARCH is.
            if (entry->is_directory() && (name == "build" || name == ".git" || name == ".cache" ||
                                          fs::exists(entry->path() / "CMakeCache.txt"))) {
                entry.disable_recursion_pending();
            } else if (entry->is_regular_file()) {
                files.push_back(fs::relative(entry->path(), source));
            }
        }
        return files;
    }
    // Listing files changes nothing, so a checkout that another user owns, as a shared or
    // packaged source tree is, may be listed too: git refuses one otherwise.
    std::istringstream listing(output_of(shell_word(GIT_PATH) + " -c safe.directory='*' -C " +
                                         shell_word(source.string()) +
                                         " ls-files --cached --others --exclude-standard"));
    for (std::string line; std::getline(listing, line);) {
        if (fs::is_regular_file(source / line)) {
            files.push_back(line);
        }
    }
    return files;
}

// The launcher as built, with its debug information, and every file cpack made, by name.
std::map<std::string, std::string> built_in(const fs::path& checkout) {
    for (const fs::path& file : source_files()) {
        fs::create_directories((checkout / file).parent_path());
        fs::copy_file(fs::path(SOURCE_DIRECTORY) / file, checkout / file);
    }
    // A time before the files of the checkouts were made, as a commit's date is.
    const std::string cmake = shell_word(CMAKE_COMMAND_PATH);
    output_of("cd " + shell_word(checkout.string()) +
              " && export SOURCE_DATE_EPOCH=1735689600 && " + cmake + " --preset release 2>&1 && " +
              cmake + " --build --preset release 2>&1 && " + shell_word(CPACK_COMMAND_PATH) +
              " --config build/release/CPackConfig.cmake 2>&1");
    std::map<std::string, std::string> files;
    files["bin/vorn-cli"] = read_file(checkout / "build/release/bin/vorn-cli");
    for (const auto& entry : fs::directory_iterator(checkout / "build/release/packages")) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = read_file(entry.path());
        }
    }
    return files;
}

LABELLED_TEST(Reproducible, TwoCheckoutsInDifferentDirectoriesMakeTheSameBytes,
              label::release_preset) {
    if (LAUNCHER_SANITIZED) {
        SKIP_IN_THIS_BUILD()
            << "the two checkouts build the release preset, whatever suite runs this; "
               "the static build's suite builds them, the sanitized one does not again";
    }
    SKIP_WITHOUT(TAR);
    if (sources_are_a_checkout()) {
        SKIP_WITHOUT(GIT);
    }
    Installation scratch;
    const auto first = built_in(scratch.directory() / "first");
    const auto second = built_in(scratch.directory() / "second checkout");
    ASSERT_EQ(first.size(), 2u) << "the launcher and the .tar.gz";
    ASSERT_EQ(second.size(), first.size());
    for (const auto& [name, bytes] : first) {
        ASSERT_TRUE(second.contains(name)) << name;
        EXPECT_TRUE(second.at(name) == bytes) << name << " differs between the two checkouts";
    }
}

}  // namespace
}  // namespace vorn::testing
