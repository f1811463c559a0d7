#include "packages.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "harness.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;

Packages make_packages(const fs::path& build_directory, const fs::path& directory) {
    // Without rpmbuild cpack can make no .rpm, and would make nothing: the other formats are made,
    // and the tests of the .rpm skip.
    const std::string formats = std::string_view(RPMBUILD_PATH).empty() ? " -G 'TGZ;DEB'" : "";
    output_of(shell_word(CPACK_COMMAND_PATH) + formats + " --config " +
              shell_word((build_directory / "CPackConfig.cmake").string()) + " -B " +
              shell_word(directory.string()) + " 2>&1");
    Packages packages;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        packages.names.insert(name);
        if (name.ends_with(".tar.gz")) {
            packages.archive = entry.path();
        } else if (name.ends_with(".ddeb")) {
            packages.debug_symbols = entry.path();
        } else if (name.ends_with(".deb")) {
            packages.debian = entry.path();
        } else if (name.ends_with(".rpm")) {
            packages.rpm = entry.path();
        }
    }
    return packages;
}

std::set<std::string> debian_files(const fs::path& package) {
    std::set<std::string> files;
    std::istringstream listing(
        output_of(shell_word(DPKG_DEB_PATH) + " -c " + shell_word(package.string())));
    for (std::string line; std::getline(listing, line);) {
        if (line.starts_with("d")) {
            continue;
        }
        // A link is listed as "NAME -> TARGET".
        const std::size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos) {
            line.erase(arrow);
        }
        files.insert(line.substr(line.rfind(' ') + 1));
    }
    return files;
}

std::string debian_field(const fs::path& package, const std::string& field) {
    std::string value =
        output_of(shell_word(DPKG_DEB_PATH) + " -f " + shell_word(package.string()) + " " + field);
    if (value.ends_with('\n')) {
        value.pop_back();
    }
    return value;
}

std::string build_id(const fs::path& file) {
    const std::string notes =
        output_of(shell_word(READELF_PATH) + " -n " + shell_word(file.string()));
    const std::string label = "Build ID: ";
    const std::size_t at = notes.find(label);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = at + label.size();
    return notes.substr(start, notes.find_first_not_of("0123456789abcdef", start) - start);
}

bool has_section(const fs::path& file, const std::string& section) {
    const std::string sections =
        output_of(shell_word(READELF_PATH) + " -S -W " + shell_word(file.string()));
    return sections.find(" " + section + " ") != std::string::npos;
}

fs::path debug_file_by_build_id(const fs::path& root, const std::string& id) {
    return root / "usr/lib/debug/.build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
}

}  // namespace vorn::testing
