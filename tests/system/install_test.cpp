// What `cmake --install` and the packages put on disk, and a launch from an installed tree.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

std::set<std::string> files_below(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), root).string());
        }
    }
    return files;
}

TEST(Install, PutsTheLauncherAndItsManualPageUnderThePrefixAndNothingElse) {
    Installation scratch;
    const fs::path prefix = scratch.directory() / "prefix";
    output_of(std::string(CMAKE_COMMAND_PATH) + " --install " BUILD_DIRECTORY " --prefix " +
              prefix.string() + " 2>&1");
    EXPECT_EQ(files_below(prefix),
              (std::set<std::string>{"bin/vorn-cli", "share/man/man1/vorn-cli.1"}));
    struct stat status;
    ASSERT_EQ(stat((prefix / "bin/vorn-cli").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
}

TEST(Install, AnInstalledLauncherStartedByNameThroughALinkOnPathRunsTheVornBesideIt) {
    Installation scratch;
    const fs::path prefix = scratch.directory() / "prefix";
    output_of(std::string(CMAKE_COMMAND_PATH) + " --install " BUILD_DIRECTORY " --prefix " +
              prefix.string() + " 2>&1");
    fs::copy_file(PROBE_PATH, prefix / "bin/vorn");
    const fs::path on_path = scratch.directory() / "elsewhere/bin";
    fs::create_directories(on_path);
    fs::create_symlink(prefix / "bin/vorn-cli", on_path / "vorn-cli");

    Start start;
    start.program = "vorn-cli";
    start.arguments = {"vorn-cli", "--version"};
    start.search_path = true;
    start.environment = {"PATH=/nonexistent:" + on_path.string()};
    const End end = run(start);
    ASSERT_EQ(end.exit_status, 0) << end.standard_error;
    // The probe reports beside itself, in the installed bin directory.
    const fs::path report = prefix / "bin/report";
    ASSERT_TRUE(fs::exists(report));
    fs::rename(report, scratch.directory() / "report");
    EXPECT_EQ(scratch.report().arguments,
              (std::vector<std::string>{(prefix / "bin/vorn").string(), "--version"}));
}

TEST(Package, TheDebianPackageHoldsExactlyTheInstalledFiles) {
    Installation scratch;
    output_of(std::string(CPACK_COMMAND_PATH) +
              " -G DEB --config " BUILD_DIRECTORY "/CPackConfig.cmake -B " +
              scratch.directory().string() + " 2>&1");
    fs::path package;
    for (const auto& entry : fs::directory_iterator(scratch.directory())) {
        if (entry.path().extension() == ".deb") {
            package = entry.path();
        }
    }
    ASSERT_FALSE(package.empty()) << "cpack made no .deb";
    std::set<std::string> files;
    std::istringstream listing(output_of("dpkg-deb -c " + package.string()));
    for (std::string line; std::getline(listing, line);) {
        if (!line.starts_with("d")) {
            files.insert(line.substr(line.rfind(' ') + 1));
        }
    }
    EXPECT_EQ(files,
              (std::set<std::string>{"./usr/bin/vorn-cli", "./usr/share/man/man1/vorn-cli.1"}));
    const std::string fields = "dpkg-deb -f " + package.string();
    EXPECT_EQ(output_of(fields + " Package"), "vorn-cli\n");
    EXPECT_EQ(output_of(fields + " Architecture"), output_of("dpkg --print-architecture"));
    if (LAUNCHER_STATIC) {
        // dpkg-deb prints an empty line for a field the package does not have.
        EXPECT_EQ(output_of(fields + " Depends"), "\n");
    } else {
        EXPECT_NE(output_of(fields + " Depends").find("libc6"), std::string::npos);
    }
}

}  // namespace
}  // namespace vorn::testing
