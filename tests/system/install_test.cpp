// What `cmake --install` puts on disk, a launch from an installed tree, and what the README's
// install steps give a user: the command on PATH and its manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "harness.hpp"
#include "packages.hpp"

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

void install_into(const fs::path& prefix) {
    output_of(shell_word(CMAKE_COMMAND_PATH) + " --install " + shell_word(BUILD_DIRECTORY) +
              " --prefix " + shell_word(prefix.string()) + " 2>&1");
}

// The two files that the README's uninstall recipe removes from the prefix.
const std::set<std::string> INSTALLED = {"bin/vorn-cli", "share/man/man1/vorn-cli.1.gz"};

TEST(Install, PutsTheLauncherAndItsManualPageUnderThePrefixAndNothingElse) {
    SKIP_WITHOUT(TAR);
    Installation scratch;
    // Packaging and an install elsewhere first, as the test and package workflows do in a build
    // tree: neither changes what an install puts into the prefix.
    make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    install_into(scratch.directory() / "elsewhere");
    const fs::path prefix = scratch.directory() / "prefix with a blank";
    install_into(prefix);
    EXPECT_EQ(files_below(prefix), INSTALLED);
    struct stat status;
    ASSERT_EQ(stat((prefix / "bin/vorn-cli").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0755u);
    // The page is the repository's, compressed.
    EXPECT_EQ(
        output_of("gzip -dc " + shell_word((prefix / "share/man/man1/vorn-cli.1.gz").string())),
        read_file(fs::path(SOURCE_DIRECTORY) / "docs/vorn-cli.1"));
}

TEST(Install, AnInstalledLauncherStartedByNameThroughALinkOnPathRunsTheVornBesideIt) {
    Installation scratch;
    const fs::path prefix = scratch.directory() / "prefix";
    install_into(prefix);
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

// The README installs under /opt/vorn with links under /usr/local; here the scratch directory
// stands for both. man finds pages in ../share/man beside each directory on PATH.
TEST(Install, ManFindsThePageThroughTheLinkBesideTheOneOnPath) {
    SKIP_WITHOUT(MAN);
    const struct {
        const char* description;
        bool page_linked;
        int status;  // man -w: 0 found, 16 no manual entry
    } cases[] = {
        {"the launcher and its page linked", true, 0},
        {"the launcher linked alone", false, 16},
    };
    for (const auto& row : cases) {
        Installation scratch;
        const fs::path prefix = scratch.directory() / "opt/vorn";
        const fs::path local = scratch.directory() / "usr/local";
        install_into(prefix);
        fs::create_directories(local / "bin");
        fs::create_symlink(prefix / "bin/vorn-cli", local / "bin/vorn-cli");
        if (row.page_linked) {
            fs::create_directories(local / "share/man/man1");
            fs::create_symlink(prefix / "share/man/man1/vorn-cli.1.gz",
                               local / "share/man/man1/vorn-cli.1.gz");
        }
        Start start;
        start.program = MAN_PATH;
        start.arguments = {"man", "-w", "vorn-cli"};
        start.environment = {"PATH=" + (local / "bin").string() + ":/usr/bin:/bin"};
        const End end = run(start);
        EXPECT_EQ(end.exit_status, row.status) << row.description << ": " << end.standard_error;
        EXPECT_EQ(end.standard_output,
                  row.page_linked ? (prefix / "share/man/man1/vorn-cli.1.gz").string() + "\n" : "")
            << row.description;
    }
}

TEST(Install, FromTheArchiveGivesTheSameTwoFilesAndTheLicence) {
    SKIP_WITHOUT(TAR);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    ASSERT_FALSE(packages.archive.empty());
    const fs::path prefix = scratch.directory() / "opt/vorn";
    fs::create_directories(prefix);
    output_of(shell_word(TAR_PATH) + " -xzf " + shell_word(packages.archive.string()) +
              " --strip-components=1 -C " + shell_word(prefix.string()));
    std::set<std::string> expected = INSTALLED;
    expected.insert("share/doc/vorn-cli/LICENSE");
    EXPECT_EQ(files_below(prefix), expected);
    EXPECT_EQ(read_file(prefix / "share/doc/vorn-cli/LICENSE"),
              read_file(fs::path(SOURCE_DIRECTORY) / "LICENSE"));
}

// The README's uninstall recipe: the two installed files and the two links, nothing else, then
// the prefix's directories.
TEST(Install, TheUninstallRecipeLeavesNoFileBehind) {
    Installation scratch;
    const fs::path prefix = scratch.directory() / "opt/vorn";
    const fs::path local = scratch.directory() / "usr/local";
    install_into(prefix);
    fs::create_directories(local / "bin");
    fs::create_directories(local / "share/man/man1");
    fs::create_symlink(prefix / "bin/vorn-cli", local / "bin/vorn-cli");
    fs::create_symlink(prefix / "share/man/man1/vorn-cli.1.gz",
                       local / "share/man/man1/vorn-cli.1.gz");
    std::string recipe = "rm";
    for (const fs::path& path : {prefix / "bin/vorn-cli", prefix / "share/man/man1/vorn-cli.1.gz",
                                 local / "bin/vorn-cli", local / "share/man/man1/vorn-cli.1.gz"}) {
        recipe += " " + shell_word(path.string());
    }
    // Then the directories the install made in the prefix, each only if empty; those under
    // /usr/local are the system's and stay.
    recipe += " && rmdir";
    for (const char* directory : {"share/man/man1", "share/man", "share", "bin", ""}) {
        recipe += " " + shell_word((prefix / directory).string());
    }
    output_of(recipe);
    EXPECT_FALSE(fs::exists(prefix));
    EXPECT_EQ(files_below(local), std::set<std::string>{});
}

}  // namespace
}  // namespace vorn::testing
