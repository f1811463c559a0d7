// Who runs the launcher under test: a launcher of this machine, started directly, or another
// architecture's, started under its user-mode emulator. A table of cases written once runs
// under every runner, so that every case holds on every architecture.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "harness.hpp"

namespace vorn::testing {

struct Runner {
    std::string name;      // "native", or the architecture's Debian name
    std::string qemu;      // the emulator by full path, empty for a native launcher
    std::string launcher;  // the launcher file this runner installs
    std::string missing;   // why this runner's launcher was not built, or "" when it was
    // Not built since this Debian release has no package of its compiler: no tool is missing.
    bool not_in_release = false;

    bool emulated() const { return !qemu.empty(); }

    // Puts this runner's launcher in place of the installation's.
    void install(const Installation& installation) const;

    // The launcher at `path`, started with the forwarded arguments after its own name.
    Start start(const std::filesystem::path& path, std::vector<std::string> forwarded = {}) const;

    // `start` with the launcher's own argv[0] set to `name` (qemu's -0 under emulation).
    Start named(Start start, const std::string& name) const;
};

// The native launcher, then every other architecture that the build cross-tests, then every
// architecture's launcher of the register tests.
std::vector<Runner> every_runner();

// Test failures name the runner rather than dump its fields.
inline void PrintTo(const Runner& runner, std::ostream* out) {
    *out << runner.name;
}

}  // namespace vorn::testing
