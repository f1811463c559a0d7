// Making the binary archive of a build tree into a scratch directory, and reading the ELF files
// it holds.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace vorn::testing {

struct Packages {
    std::filesystem::path archive;  // .tar.gz
    std::set<std::string> names;    // every file cpack made, by name
};

// Only the static launcher is packaged for users; the sanitized one is a test build.
#define SKIP_UNLESS_SHIPPED_BUILD()                                                  \
    if (!LAUNCHER_STATIC) {                                                          \
        SKIP_IN_THIS_BUILD()                                                         \
            << "only the static launcher is shipped: the packages of this dynamic, " \
               "sanitized build are not checked against the distributions' rules";   \
    }

// The lines of `text`, without their line feeds.
std::vector<std::string> lines_of(const std::string& text);

// The directory at the top of the archive of this machine's build, with its "/".
std::string archive_top();

// Unpacks the archive below `root`.
void unpack(const std::filesystem::path& archive, const std::filesystem::path& root);

// Runs cpack on the build tree's package configuration, writing into `directory`.
Packages make_packages(const std::filesystem::path& build_directory,
                       const std::filesystem::path& directory);

// The GNU build-id of an ELF file in hexadecimal, or "" when it has none.
std::string build_id(const std::filesystem::path& file);

// Whether the ELF file has a section of that name.
bool has_section(const std::filesystem::path& file, const std::string& section);

// Where a debug file is found by build-id below `root`: usr/lib/debug/.build-id/XX/YYYY.debug.
std::filesystem::path debug_file_by_build_id(const std::filesystem::path& root,
                                             const std::string& id);

}  // namespace vorn::testing
