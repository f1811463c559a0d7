// Prints what a launch through vorn-cli costs: per-launch medians of a trivial static target
// started directly, through vorn-cli, through the floor that a launcher on the C library can
// reach (readlink and execvp, nothing else), and through a shell script wrapper; then the
// user-space instructions of the launcher and of the floor on the failure path, which runs every
// step up to execvp, under callgrind.
//
//   launch-benchmark [ROUNDS]
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "callgrind.hpp"

extern char** environ;

namespace {
namespace fs = std::filesystem;

struct Variant {
    const char* name;
    fs::path program;
    std::vector<double> microseconds;
};

double now_microseconds() {
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}

// Starts `program` with no arguments and waits for it; returns the wall time, or a negative
// value when it did not exit with status 0.
double launch_once(const fs::path& program) {
    std::string name = program.string();
    char* argv[] = {name.data(), nullptr};
    const double start = now_microseconds();
    pid_t pid;
    if (posix_spawn(&pid, name.c_str(), nullptr, nullptr, argv, environ) != 0) {
        return -1;
    }
    int status;
    waitpid(pid, &status, 0);
    const double elapsed = now_microseconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? elapsed : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void install(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    char pattern[] = "/tmp/vorn-cli-bench.XXXXXX";
    if (mkdtemp(pattern) == nullptr || rounds < 1) {
        std::perror("launch-benchmark");
        return 1;
    }
    const fs::path scratch = pattern;
    const fs::path installed = scratch / "installed";
    const fs::path broken = scratch / "broken";  // no vorn: the failure path
    fs::create_directories(installed);
    fs::create_directories(broken);
    install(TRIVIAL_PATH, installed / "vorn");
    install(LAUNCHER_PATH, installed / "vorn-cli");
    install(BASELINE_PATH, installed / "baseline");
    install(WRAPPER_PATH, installed / "wrapper");
    install(LAUNCHER_PATH, broken / "vorn-cli");
    install(BASELINE_PATH, broken / "baseline");

    std::vector<Variant> variants = {
        {"direct", installed / "vorn", {}},
        {"vorn-cli", installed / "vorn-cli", {}},
        {"baseline", installed / "baseline", {}},
        {"wrapper", installed / "wrapper", {}},
    };
    // Interleaved rounds, so that drift on a busy machine falls on every variant alike.
    for (int round = -rounds / 10; round < rounds; ++round) {
        for (Variant& variant : variants) {
            const double elapsed = launch_once(variant.program);
            if (elapsed < 0) {
                std::fprintf(stderr, "launch-benchmark: %s failed\n", variant.name);
                return 1;
            }
            if (round >= 0) {
                variant.microseconds.push_back(elapsed);
            }
        }
    }

    utsname machine;
    uname(&machine);
    std::printf("%d interleaved rounds on %s %s, %ld cores\n\n", rounds, machine.sysname,
                machine.release, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("%-10s %14s\n", "start", "median (us)");
    for (const Variant& variant : variants) {
        std::printf("%-10s %14.1f\n", variant.name, median(variant.microseconds));
    }
    const double direct = median(variants[0].microseconds);
    const double launcher = median(variants[1].microseconds);
    const double baseline = median(variants[2].microseconds);
    const double wrapper = median(variants[3].microseconds);
    std::printf("\nlauncher/direct    %6.2f\n", launcher / direct);
    std::printf("launcher/baseline  %6.2f\n", launcher / baseline);
    std::printf("wrapper/launcher   %6.2f\n", wrapper / launcher);

    const fs::path log = scratch / "callgrind.log";
    const auto launcher_instructions =
        vorn::callgrind::instructions(VALGRIND_PATH, broken / "vorn-cli", log);
    const auto baseline_instructions =
        vorn::callgrind::instructions(VALGRIND_PATH, broken / "baseline", log);
    if (launcher_instructions && baseline_instructions) {
        std::printf("\ninstructions on the failure path (callgrind)\n");
        std::printf("vorn-cli           %8ld\n", *launcher_instructions);
        std::printf("baseline           %8ld\n", *baseline_instructions);
        std::printf("vorn-cli/baseline  %8.3f\n",
                    static_cast<double>(*launcher_instructions) / *baseline_instructions);
    } else {
        std::printf("\ninstructions: valgrind not found\n");
    }
    fs::remove_all(scratch);
    return 0;
}
