#include "runner.hpp"

// The architectures under emulation exist only in a build that cross-tests them.
#if __has_include("emulated_architectures.hpp")
#include "emulated_architectures.hpp"
#define VORN_CLI_EMULATED_RUNNERS 1
#endif

namespace vorn::testing {
namespace fs = std::filesystem;

void Runner::install(const Installation& installation) const {
    if (launcher != LAUNCHER_PATH) {
        fs::copy_file(launcher, installation.launcher(), fs::copy_options::overwrite_existing);
        fs::permissions(installation.launcher(), fs::perms::owner_all);
    }
}

Start Runner::start(const fs::path& path, std::vector<std::string> forwarded) const {
    Start start;
    if (emulated()) {
        // As qemu would be started from a shell, the launcher's path its first argument.
        start.program = qemu;
        start.arguments = {fs::path(qemu).filename().string(), path.string()};
    } else {
        start.program = path;
        start.arguments = {"vorn-cli"};
    }
    start.arguments.insert(start.arguments.end(), forwarded.begin(), forwarded.end());
    return start;
}

Start Runner::named(Start start, const std::string& name) const {
    if (emulated()) {
        // qemu's options must precede the program: {"qemu-arm", "/d/vorn-cli", "a"} becomes
        // {"qemu-arm", "-0", name, "/d/vorn-cli", "a"}.
        start.arguments.insert(start.arguments.begin() + 1, {"-0", name});
    } else {
        start.arguments[0] = name;
    }
    return start;
}

std::vector<Runner> every_runner() {
    std::vector<Runner> runners = {{"native", "", LAUNCHER_PATH, ""}};
#ifdef VORN_CLI_EMULATED_RUNNERS
    for (const EmulatedArchitecture& architecture : EMULATED_ARCHITECTURES) {
        runners.push_back({architecture.name, architecture.qemu, architecture.launcher(),
                           architecture.missing, architecture.not_in_release});
    }
    for (const RegisterTestLauncher& built : REGISTER_TEST_LAUNCHERS) {
        runners.push_back(
            {built.name, built.qemu, built.launcher, built.missing, built.not_in_release});
    }
#endif
    return runners;
}

}  // namespace vorn::testing
