// What `cmake --install` puts on disk, a launch from an installed tree, and what the README's
// install steps give a user: the command on PATH and its manual page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <sstream>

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
    EXPECT_EQ(output_of(shell_word(GZIP_PATH) + " -dc " +
                        shell_word((prefix / "share/man/man1/vorn-cli.1.gz").string())),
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

// man-db's man lists every page it finds for a name with --all --where, in the order of its
// search path. What its --help says decides, whatever status it exits with: a man may print its
// help and still exit with a failure.
bool man_lists_every_page_it_finds() {
    Start start;
    start.program = MAN_PATH;
    start.arguments = {"man", "--help"};
    const End end = run(start);
    const std::string help = end.standard_output + end.standard_error;
    return help.find("--all") != std::string::npos && help.find("--where") != std::string::npos;
}

// The README installs under /opt/vorn with links under /usr/local; here the scratch directory
// stands for both. man finds pages in ../share/man beside each directory on PATH. A vorn-cli
// page installed on the machine, by the package, is found too, wherever man's search path puts
// it: only the pages found below the scratch directory count.
TEST(Install, ManFindsThePageThroughTheLinkBesideTheOneOnPath) {
    SKIP_WITHOUT(MAN);
    if (!man_lists_every_page_it_finds()) {
        GTEST_SKIP() << MAN_PATH << " offers no --all and --where (man-db's man does: on Debian "
                     << "and Ubuntu: apt-get install man-db)";
    }
    const struct {
        const char* description;
        bool page_linked;
    } cases[] = {
        {"the launcher and its page linked", true},
        {"the launcher linked alone", false},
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
        start.arguments = {"man", "--all", "--where", "vorn-cli"};
        start.environment = {"PATH=" + (local / "bin").string() + ":/usr/bin:/bin"};
        const End end = run(start);
        std::vector<std::string> ours;
        for (const std::string& page : lines_of(end.standard_output)) {
            if (page.starts_with(scratch.directory().string() + "/")) {
                ours.push_back(page);
            }
        }
        // 16: no manual entry anywhere.
        EXPECT_EQ(end.exit_status, end.standard_output.empty() ? 16 : 0)
            << row.description << ": " << end.standard_error;
        EXPECT_EQ(ours, row.page_linked ? std::vector<std::string>{(prefix / "share/man/man1/"
                                                                             "vorn-cli.1.gz")
                                                                       .string()}
                                        : std::vector<std::string>{})
            << row.description << "\n"
            << end.standard_output;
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

// The README's blocks of commands, each a run of indented lines, a line ending in a backslash
// joined to the next.
std::vector<std::vector<std::string>> readme_blocks() {
    std::vector<std::vector<std::string>> blocks;
    bool in_block = false;
    std::string command;
    for (const std::string& line : lines_of(read_file(fs::path(SOURCE_DIRECTORY) / "README.md"))) {
        if (!line.starts_with("    ")) {
            in_block = false;
            continue;
        }
        if (!in_block) {
            blocks.emplace_back();
            in_block = true;
        }
        command += line.substr(line.find_first_not_of(' '));
        if (command.ends_with("\\")) {
            command.pop_back();
            continue;
        }
        blocks.back().push_back(command);
        command.clear();
    }
    return blocks;
}

// The README's block whose first command starts with `first`, that holds `text` and, unless it
// is empty, not `other`.
std::vector<std::string> readme_block(const std::string& first, const std::string& text,
                                      const std::string& other = "") {
    for (const auto& block : readme_blocks()) {
        std::string all;
        for (const std::string& command : block) {
            all += command + "\n";
        }
        if (block.front().starts_with(first) && all.find(text) != std::string::npos &&
            (other.empty() || all.find(other) == std::string::npos)) {
            return block;
        }
    }
    ADD_FAILURE() << "README.md has no block of commands that starts with " << first
                  << " and holds " << text << (other.empty() ? "" : " without ") << other;
    return {};
}

std::vector<std::string> words_of(const std::string& command) {
    std::vector<std::string> words;
    std::istringstream in(command);
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// A README command run on this build below `root`: /opt/vorn and /usr/local lie there, cmake
// installs this build tree, and the archive is the one given. The workflows that make the build
// tree and the archive have run already.
std::string below(const fs::path& root, const std::string& command, const fs::path& archive) {
    if (command.starts_with("cmake --workflow")) {
        return "";
    }
    std::string shell;
    for (const std::string& word : words_of(command)) {
        std::string meant = word;
        if (word == "cmake") {
            meant = shell_word(CMAKE_COMMAND_PATH);
        } else if (word == "build/release") {
            meant = shell_word(BUILD_DIRECTORY);
        } else if (word.starts_with("build/release/packages/")) {
            meant = shell_word(archive.string());
        } else if (word.starts_with("/opt/vorn") || word.starts_with("/usr/local")) {
            meant = shell_word(root.string() + word);
        }
        shell += (shell.empty() ? "" : " ") + meant;
    }
    return shell + "\n";
}

// Every file and directory below `root`, by its path from there.
std::set<std::string> entries_below(const fs::path& root) {
    std::set<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        entries.insert(fs::relative(entry.path(), root).string());
    }
    return entries;
}

// The README's install and uninstall commands, as written, below a scratch root that has what
// a Debian system has there: /opt, /usr/local/bin and /usr/local/share/man. The install puts the
// command on PATH and its page where man looks; the uninstall succeeds and leaves nothing of
// the install behind, but a vorn put beside the launcher and the directories that hold it.
TEST(Install, TheUninstallRecipeLeavesNoFileBehind) {
    SKIP_WITHOUT(TAR);
    const std::vector<std::string> from_source =
        readme_block("cmake --workflow --preset release", "cmake --install");
    const std::vector<std::string> from_archive =
        readme_block("cmake --workflow --preset package", "tar -xzf");
    const std::vector<std::string> uninstall_source =
        readme_block("rm ", "vorn-cli.1.gz", "LICENSE");
    const std::vector<std::string> uninstall_archive = readme_block("rm ", "LICENSE");
    const struct {
        const char* description;
        const std::vector<std::string>& install;
        const std::vector<std::string>& uninstall;
        bool vorn_beside;
    } cases[] = {
        {"from source", from_source, uninstall_source, false},
        {"from source, with vorn", from_source, uninstall_source, true},
        {"from the archive", from_archive, uninstall_archive, false},
        {"from the archive, with vorn", from_archive, uninstall_archive, true},
    };
    const std::set<std::string> system = {
        "opt", "usr", "usr/local", "usr/local/bin", "usr/local/share", "usr/local/share/man"};
    for (const auto& row : cases) {
        Installation scratch;
        const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
        const fs::path root = scratch.directory() / "root";
        fs::create_directories(root / "opt");
        fs::create_directories(root / "usr/local/bin");
        fs::create_directories(root / "usr/local/share/man");
        std::string install = "set -e\n";
        for (const std::string& command : row.install) {
            install += below(root, command, packages.archive);
        }
        output_of("{\n" + install + "} 2>&1");
        EXPECT_EQ(fs::canonical(root / "usr/local/bin/vorn-cli"), root / "opt/vorn/bin/vorn-cli")
            << row.description;
        EXPECT_EQ(fs::canonical(root / "usr/local/share/man/man1/vorn-cli.1.gz"),
                  root / "opt/vorn/share/man/man1/vorn-cli.1.gz")
            << row.description;
        std::set<std::string> left = system;
        if (row.vorn_beside) {
            fs::copy_file(PROBE_PATH, root / "opt/vorn/bin/vorn");
            left.insert({"opt/vorn", "opt/vorn/bin", "opt/vorn/bin/vorn"});
        }
        std::string uninstall = "set -e\n";
        for (const std::string& command : row.uninstall) {
            uninstall += below(root, command, packages.archive);
        }
        output_of("{\n" + uninstall + "} 2>&1");
        EXPECT_EQ(entries_below(root), left) << row.description;
    }
}

}  // namespace
}  // namespace vorn::testing
