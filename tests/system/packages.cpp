/*
 * Wraps the command-line tools the package tests depend on: cpack makes the archive, tar unpacks
 * it, and readelf describes the ELF files in it. Paths pass through shell_word into command lines
 * for output_of, and the answers are picked out of the printed text.
 */
#include "packages.hpp"

#include <gtest/gtest.h>

#include <sstream>

#include "harness.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;

// "a\nb\n" gives two lines, not three, and an empty text gives none.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

std::string archive_top() {
    std::string machine = output_of("uname -m");
    // uname ends its answer with a line feed, which must not get into the name.
    machine.pop_back();
    return "vorn-cli-" PROJECT_VERSION_TEXT "-linux-" + machine + "/";
}

void unpack(const fs::path& archive, const fs::path& root) {
    // tar's -C needs a directory that already exists.
    fs::create_directories(root);
    output_of(shell_word(TAR_PATH) + " -xzf " + shell_word(archive.string()) + " -C " +
              shell_word(root.string()));
}

Packages make_packages(const fs::path& build_directory, const fs::path& directory) {
    output_of(shell_word(CPACK_COMMAND_PATH) + " --config " +
              shell_word((build_directory / "CPackConfig.cmake").string()) + " -B " +
              shell_word(directory.string()) + " 2>&1");
    // archive stays empty when no .tar.gz was made, which callers check before using it.
    Packages packages;
    for (const auto& entry : fs::directory_iterator(directory)) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const std::string name = entry.path().filename().string();
        packages.names.insert(name);
        if (name.ends_with(".tar.gz")) {
            packages.archive = entry.path();
        }
    }
    return packages;
}

namespace {

// readelf in the C locale: another may translate the words looked for (LANGUAGE, which gettext
// follows in any locale but C, among them).
std::string readelf(const std::string& options, const fs::path& file) {
    return output_of("env -u LANGUAGE LC_ALL=C " + shell_word(READELF_PATH) + " " + options + " " +
                     shell_word(file.string()));
}

}  // namespace

std::string build_id(const fs::path& file) {
    const std::string notes = readelf("-n", file);
    const std::string label = "Build ID: ";
    const std::size_t at = notes.find(label);
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = at + label.size();
    // When the digits run to the end of the text, npos makes the count huge and substr stops at
    // the end.
    return notes.substr(start, notes.find_first_not_of("0123456789abcdef", start) - start);
}

bool has_section(const fs::path& file, const std::string& section) {
    const std::string sections = readelf("-S -W", file);
    // The spaces on both sides keep ".debug_info" from matching ".rela.debug_info".
    return sections.find(" " + section + " ") != std::string::npos;
}

fs::path debug_file_by_build_id(const fs::path& root, const std::string& id) {
    // "abcdef" gives ab/cdef.debug; an id shorter than two characters makes substr(2) throw.
    return root / "usr/lib/debug/.build-id" / id.substr(0, 2) / (id.substr(2) + ".debug");
}

}  // namespace vorn::testing
