// The user-space instructions of one run of a program, as callgrind counts them: the same
// figure for the same binary and environment, whatever else the machine is doing. Shared by the
// benchmark, which prints it, and the test that holds the launcher to its budget.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace vorn::callgrind {

// Runs `program` with no arguments under `valgrind`, writing valgrind's log to `log`. Nothing,
// when valgrind could not be run or counted nothing.
inline std::optional<long> instructions(const std::string& valgrind,
                                        const std::filesystem::path& program,
                                        const std::filesystem::path& log) {
    if (valgrind.empty()) {
        return std::nullopt;
    }
    const std::string command = valgrind + " --tool=callgrind --callgrind-out-file=/dev/null" +
                                " --log-file=" + log.string() + " " + program.string() +
                                " >/dev/null 2>&1";
    if (std::system(command.c_str()) < 0) {
        return std::nullopt;
    }
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        if (const std::size_t at = line.find("Collected : "); at != std::string::npos) {
            return std::stol(line.substr(at + 12));
        }
    }
    return std::nullopt;
}

}  // namespace vorn::callgrind
