// The binary archive as a user unpacks it: its name, its entries, and the launcher in it, the
// one that was built, stripped. The .deb and .rpm are the distributions' own builds, checked
// where those are made.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;
namespace {

TEST(Package, TheArchiveIsNamedAfterTheMachineAndListsItsEntriesByNameOwnedByRoot) {
    SKIP_WITHOUT(TAR);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    const std::string top = archive_top();
    EXPECT_EQ(packages.names, std::set<std::string>{top.substr(0, top.size() - 1) + ".tar.gz"});
    ASSERT_FALSE(packages.archive.empty());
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

// The launcher that was built, stripped: its build-id, no symbols and no debug information.
TEST(Package, TheArchiveHoldsTheBuiltLauncherStripped) {
    SKIP_WITHOUT(TAR);
    Installation scratch;
    const Packages packages = make_packages(BUILD_DIRECTORY, scratch.directory() / "packages");
    const std::string built = build_id(LAUNCHER_PATH);
    ASSERT_EQ(built.size(), 40u) << "the launcher carries no SHA-1 build-id";
    ASSERT_FALSE(packages.archive.empty());
    const fs::path root = scratch.directory() / "unpacked";
    unpack(packages.archive, root);
    const fs::path launcher = root / archive_top() / "bin/vorn-cli";
    ASSERT_TRUE(fs::exists(launcher)) << launcher;
    EXPECT_EQ(build_id(launcher), built);
    EXPECT_FALSE(has_section(launcher, ".symtab"));
    EXPECT_FALSE(has_section(launcher, ".debug_info"));
    EXPECT_TRUE(has_section(LAUNCHER_PATH, ".debug_info")) << "the build's launcher has none";
}

}  // namespace
}  // namespace vorn::testing
