#include "installation.hpp"

#include <fcntl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>

#include "text.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;

namespace {

void copy_executable(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

}  // namespace

std::vector<std::string> target_arguments(const Installation& installation,
                                          std::vector<std::string> forwarded) {
    forwarded.insert(forwarded.begin(), installation.target().string());
    return forwarded;
}

std::uint64_t signal_bit(int signal) {
    return std::uint64_t{1} << (signal - 1);
}

Installation::Installation() {
    std::string pattern = (fs::temp_directory_path() / "vorn-cli-test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    directory_ = pattern;
    install_at(launcher());
}

Installation::~Installation() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

void Installation::install_at(const fs::path& path) const {
    fs::create_directories(path.parent_path());
    copy_executable(LAUNCHER_PATH, path);
    copy_executable(PROBE_PATH, path.parent_path() / "vorn");
}

std::vector<int> descriptor_numbers(const Report& report) {
    std::vector<int> numbers;
    for (const auto& [fd, descriptor] : report.descriptors) {
        numbers.push_back(fd);
    }
    return numbers;
}

bool on_dev_null_read_write(const Report& report, int fd) {
    if (!report.descriptors.contains(fd)) {
        return false;
    }
    const Descriptor& descriptor = report.descriptors.at(fd);
    return descriptor.target == "/dev/null" && (descriptor.status_flags & O_ACCMODE) == O_RDWR &&
           descriptor.descriptor_flags == 0;
}

bool Installation::target_ran() const {
    return fs::exists(directory_ / "report");
}

Report Installation::report() const {
    Report report;
    // A report that is missing or cut short would read as a target that holds nothing: no
    // arguments, no ignored signal. The probe writes its signal masks last.
    const fs::path file = directory_ / "report";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.is_open() || in.bad() || !text.str().starts_with("pid ") ||
        text.str().find("\nsigblk ") == std::string::npos || !text.str().ends_with('\n')) {
        ADD_FAILURE() << "the target left no whole report in " << file
                      << (fs::exists(file) ? "" : ": it never ran");
        return report;
    }
    std::istringstream lines(text.str());
    for (std::string key; lines >> key;) {
        std::string value;
        if (key == "pid") {
            lines >> report.pid;
        } else if (key == "cwd") {
            std::getline(lines >> std::ws, value);
            report.working_directory = unhex(value);
        } else if (key == "arg" || key == "env") {
            // An empty string leaves nothing after the key.
            std::getline(lines, value);
            value.erase(0, value.find_first_not_of(' '));
            (key == "arg" ? report.arguments : report.environment).push_back(unhex(value));
        } else if (key == "fd") {
            int fd;
            Descriptor descriptor;
            lines >> fd >> descriptor.status_flags >> descriptor.descriptor_flags;
            std::getline(lines, value);
            value.erase(0, value.find_first_not_of(' '));
            descriptor.target = unhex(value);
            report.descriptors[fd] = descriptor;
        } else if (key == "shared") {
            int first, second;
            lines >> first >> second;
            report.shared.emplace_back(first, second);
        } else if (key == "sigign" || key == "sigblk") {
            lines >> value;
            (key == "sigign" ? report.ignored_signals : report.blocked_signals) =
                std::stoull(value, nullptr, 16);
        }
    }
    return report;
}

Start launch(const Installation& installation, std::vector<std::string> forwarded) {
    Start start;
    start.program = installation.launcher();
    start.arguments = {"vorn-cli"};
    start.arguments.insert(start.arguments.end(), forwarded.begin(), forwarded.end());
    return start;
}

void link_vorn_to_the_launcher(const Installation& installation) {
    fs::remove(installation.target());
    fs::create_symlink("vorn-cli", installation.target());
}

fs::path launcher_path_of_length(const fs::path& directory, std::size_t length) {
    const std::size_t name = std::string_view("/vorn-cli").size();
    // Nothing between the directory and the name, or a component of at least one byte.
    if (length != directory.string().size() + name &&
        length < directory.string().size() + std::string_view("/d").size() + name) {
        return {};
    }
    std::size_t padding = length - directory.string().size() - name;
    std::string nested;
    while (padding > 0) {
        const std::size_t piece = std::min<std::size_t>(padding - 1, 200);
        nested += "/" + std::string(piece, 'd');
        padding -= piece + 1;
    }
    return directory.string() + nested + "/vorn-cli";
}

}  // namespace vorn::testing
