// The packages as a distribution's tools see them: lintian on the .deb, rpm on the .rpm, the
// archive's entries, the stripped launcher in each, and its debug information found by build-id.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;
namespace {

// Only the static launcher is packaged for users; the sanitized one is a test build.
#define SKIP_UNLESS_SHIPPED_BUILD()                                                           \
    if (!LAUNCHER_STATIC) {                                                                   \
        GTEST_SKIP() << "only the static launcher is shipped: the packages of this dynamic, " \
                        "sanitized build are not checked against the distributions' rules";   \
    }

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// Unpacks the files of any of the packages below `root`.
void unpack(const fs::path& package, const fs::path& root) {
    fs::create_directories(root);
    const std::string name = package.filename().string();
    if (name.ends_with(".rpm")) {
        // rpm2archive writes the payload beside the package, as NAME.tgz.
        output_of(shell_word(RPM2ARCHIVE_PATH) + " " + shell_word(package.string()));
        output_of(shell_word(TAR_PATH) + " -xzf " + shell_word(package.string() + ".tgz") + " -C " +
                  shell_word(root.string()));
    } else if (name.ends_with(".tar.gz")) {
        output_of(shell_word(TAR_PATH) + " -xzf " + shell_word(package.string()) + " -C " +
                  shell_word(root.string()));
    } else {
        output_of(shell_word(DPKG_DEB_PATH) + " -x " + shell_word(package.string()) + " " +
                  shell_word(root.string()));
    }
}

TEST(Package, LintianFindsNoErrorAndNoWarningInEitherDebianPackage) {
    SKIP_UNLESS_SHIPPED_BUILD();
    SKIP_WITHOUT(LINTIAN);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    for (const fs::path& package : {packages.debian, packages.debug_symbols}) {
        ASSERT_FALSE(package.empty());
        const std::string report = output_of(shell_word(LINTIAN_PATH) + " --pedantic " +
                                             shell_word(package.string()) + " 2>&1");
        for (const std::string& line : lines_of(report)) {
            EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
        }
    }
}

// The one licence text that Debian's copyright format must hold in full, as LICENSE has it: the
// permission notice and the disclaimer, after the title and the copyright line.
TEST(Package, TheDebianCopyrightHoldsTheTextOfLicense) {
    const std::string copyright = read_file(fs::path(SOURCE_DIRECTORY) / "debian/copyright");
    const std::string heading = "\nLicense: Expat\n ";
    const std::size_t at = copyright.find(heading);
    ASSERT_NE(at, std::string::npos) << "debian/copyright has no stand-alone Expat licence";
    std::string text;
    for (const std::string& line : lines_of(copyright.substr(at + heading.size() - 1))) {
        if (!line.starts_with(" ")) {
            break;
        }
        text += (line == " ." ? "" : line.substr(1)) + "\n";
    }
    const std::string license = read_file(fs::path(SOURCE_DIRECTORY) / "LICENSE");
    const std::size_t permission = license.find("Permission is hereby granted");
    ASSERT_NE(permission, std::string::npos);
    EXPECT_EQ(text, license.substr(permission));
}

TEST(Package, TheRpmInstallsExactlyTheLauncherItsManualPageAndTheLicence) {
    SKIP_WITHOUT(RPMBUILD);
    SKIP_WITHOUT(RPM);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    ASSERT_FALSE(packages.rpm.empty()) << "cpack made no .rpm";
    const std::string rpm = shell_word(RPM_PATH) + " ";
    const std::string file = " " + shell_word(packages.rpm.string());
    EXPECT_EQ(output_of(rpm + "-qlp" + file),
              "/usr/bin/vorn-cli\n/usr/share/licenses/vorn-cli\n"
              "/usr/share/licenses/vorn-cli/LICENSE\n/usr/share/man/man1/vorn-cli.1.gz\n");
    EXPECT_EQ(output_of(rpm + "-qLp" + file), "/usr/share/licenses/vorn-cli/LICENSE\n");
    const std::string information = "\n" + output_of(rpm + "-qip" + file);
    for (const std::string field :
         {"Name        : vorn-cli", "Version     : " PROJECT_VERSION_TEXT, "Release     : 1",
          // The launcher's own code and the C and C++ runtime libraries linked into it.
          "License     : MIT AND LGPL-2.1-or-later AND GPL-3.0-or-later WITH GCC-exception-3.1",
          "Architecture: x86_64"}) {
        EXPECT_NE(information.find("\n" + field + "\n"), std::string::npos) << field << " in\n"
                                                                            << information;
    }
    EXPECT_EQ(packages.rpm.filename(), "vorn-cli-" PROJECT_VERSION_TEXT "-1.x86_64.rpm");
}

// The RPM's changelog is debian/changelog's: each item, in RPM's form, under an entry of this
// version and release.
TEST(Package, TheRpmChangelogHoldsEveryItemOfTheDebianOne) {
    SKIP_WITHOUT(RPMBUILD);
    SKIP_WITHOUT(RPM);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    ASSERT_FALSE(packages.rpm.empty());
    const std::string changelog =
        output_of(shell_word(RPM_PATH) + " -qp --changelog " + shell_word(packages.rpm.string()));
    const std::vector<std::string> lines = lines_of(changelog);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines[0].starts_with("* ") && lines[0].ends_with(" - " PROJECT_VERSION_TEXT "-1"))
        << lines[0];
    int items = 0;
    for (const std::string& line :
         lines_of(read_file(fs::path(SOURCE_DIRECTORY) / "debian/changelog"))) {
        if (line.starts_with("  * ")) {
            ++items;
            EXPECT_NE(changelog.find("\n- " + line.substr(4) + "\n"), std::string::npos) << line;
        }
    }
    EXPECT_GT(items, 0);
}

TEST(Package, FileNamesCarryTheArchitecture) {
    SKIP_WITHOUT(RPMBUILD);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    const std::string version = PROJECT_VERSION_TEXT;
    EXPECT_EQ(packages.names, (std::set<std::string>{"vorn-cli-" + version + "-linux-x86_64.tar.gz",
                                                     "vorn-cli_" + version + "_amd64.deb",
                                                     "vorn-cli-dbgsym_" + version + "_amd64.ddeb",
                                                     "vorn-cli-" + version + "-1.x86_64.rpm"}));
}

TEST(Package, TheArchiveListsItsEntriesByNameOwnedByRoot) {
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    ASSERT_FALSE(packages.archive.empty());
    const std::string top = "vorn-cli-" PROJECT_VERSION_TEXT "-linux-x86_64/";
    const std::vector<std::string> names = lines_of(
        output_of(shell_word(TAR_PATH) + " -tzf " + shell_word(packages.archive.string())));
    EXPECT_EQ(names, (std::vector<std::string>{
                         top, top + "bin/", top + "bin/vorn-cli", top + "share/",
                         top + "share/doc/", top + "share/doc/vorn-cli/",
                         top + "share/doc/vorn-cli/LICENSE", top + "share/man/",
                         top + "share/man/man1/", top + "share/man/man1/vorn-cli.1.gz"}));
    for (const std::string& entry : lines_of(
             output_of(shell_word(TAR_PATH) + " -tvzf " + shell_word(packages.archive.string())))) {
        EXPECT_NE(entry.find(" root/root "), std::string::npos) << entry;
    }
}

// The same launcher, stripped, in the .tar.gz, the .deb and the .rpm: the build-id of the one
// that was built, no symbols and no debug information of its own.
TEST(Package, EveryPackageHoldsTheBuiltLauncherStripped) {
    SKIP_WITHOUT(RPMBUILD);
    SKIP_WITHOUT(RPM2ARCHIVE);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    const std::string built = build_id(LAUNCHER_PATH);
    ASSERT_EQ(built.size(), 40u) << "the launcher carries no SHA-1 build-id";
    const struct {
        fs::path package;
        const char* launcher;
    } cases[] = {
        {packages.archive, "vorn-cli-" PROJECT_VERSION_TEXT "-linux-x86_64/bin/vorn-cli"},
        {packages.debian, "usr/bin/vorn-cli"},
        {packages.rpm, "usr/bin/vorn-cli"},
    };
    for (const auto& row : cases) {
        ASSERT_FALSE(row.package.empty());
        const fs::path root = scratch.directory() / ("unpacked-" + row.package.filename().string());
        unpack(row.package, root);
        const fs::path launcher = root / row.launcher;
        ASSERT_TRUE(fs::exists(launcher)) << launcher;
        EXPECT_EQ(build_id(launcher), built) << row.package;
        EXPECT_FALSE(has_section(launcher, ".symtab")) << row.package;
        EXPECT_FALSE(has_section(launcher, ".debug_info")) << row.package;
    }
}

TEST(Package, TheDebugSymbolsPackageHoldsTheDebugFileFoundByBuildId) {
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    ASSERT_FALSE(packages.debug_symbols.empty()) << "cpack made no -dbgsym package";
    const std::string id = build_id(LAUNCHER_PATH);
    ASSERT_FALSE(id.empty());
    const fs::path debug_file = debug_file_by_build_id(".", id);
    // Its documentation is the launcher's package's, through a link.
    EXPECT_EQ(debian_files(packages.debug_symbols),
              (std::set<std::string>{debug_file.string(), "./usr/share/doc/vorn-cli-dbgsym"}));
    EXPECT_EQ(debian_field(packages.debug_symbols, "Package"), "vorn-cli-dbgsym");
    const fs::path root = scratch.directory() / "root";
    unpack(packages.debug_symbols, root);
    EXPECT_EQ(build_id(root / debug_file), id);
    EXPECT_TRUE(has_section(root / debug_file, ".debug_info"));
    EXPECT_TRUE(has_section(root / debug_file, ".symtab"));
}

}  // namespace
}  // namespace vorn::testing
