// Prints what a launch through vorn-cli costs. From one run of interleaved rounds, the median
// wall time of a trivial static target started directly, through vorn-cli, through the floor
// (no C library, the launch road's system calls), through the C library floor (readlink
// and execvp after the C library's start-up) and through a shell script wrapper, for
// environments of 0, 50 and 1,000 variables and for 0 and 1,000 arguments (the wrapper, several
// launches long, with neither only). Then the user-space instructions up to the execve of the
// target, and on the failure path, which runs every step up to the execve that fails and the
// report, single-stepped.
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
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "instruction_count.hpp"
#include "launch_inputs.hpp"

namespace {
namespace fs = std::filesystem;

struct Configuration {
    int variables;
    int arguments;
};

constexpr Configuration CONFIGURATIONS[] = {{0, 0},    {50, 0},    {1000, 0},
                                            {0, 1000}, {50, 1000}, {1000, 1000}};

enum Variant { DIRECT, LAUNCHER, FLOOR, BASELINE, WRAPPER, VARIANTS };
constexpr const char* VARIANT_NAMES[VARIANTS] = {"direct", "vorn-cli", "floor", "C floor",
                                                 "wrapper"};
constexpr const char* INSTALLED_NAMES[VARIANTS] = {"vorn", "vorn-cli", "floor", "baseline",
                                                   "wrapper"};

// One program in one configuration, with its vectors laid out before the clock runs.
struct Launch {
    std::size_t row;  // in CONFIGURATIONS
    Variant variant;
    std::string program;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::vector<char*> argument_vector;
    std::vector<char*> environment_vector;
    std::vector<double> microseconds;
};

std::vector<char*> pointers_to(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& string : strings) {
        pointers.push_back(string.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

double now_microseconds() {
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return static_cast<double>(time.tv_sec) * 1e6 + static_cast<double>(time.tv_nsec) / 1e3;
}

// Starts the program and waits for it; the wall time, or a negative value when it did not exit
// with status 0.
double launch_once(Launch& launch) {
    const double start = now_microseconds();
    pid_t pid;
    if (posix_spawn(&pid, launch.program.c_str(), nullptr, nullptr, launch.argument_vector.data(),
                    launch.environment_vector.data()) != 0) {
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

bool have_floor() {
    return std::string(FLOOR_PATH).size() > 0;
}

// Interleaved rounds, so that drift on a busy machine falls on every variant and configuration
// alike, each round in a new order, so that no launch always follows the same one. The first
// tenth warms the caches and is not kept. Returns false when a launch failed.
bool time_launches(std::vector<Launch>& launches, int rounds) {
    std::vector<std::size_t> order(launches.size());
    std::iota(order.begin(), order.end(), 0);
    std::mt19937 shuffler(11);
    for (int round = -rounds / 10; round < rounds; ++round) {
        std::shuffle(order.begin(), order.end(), shuffler);
        for (std::size_t index : order) {
            Launch& launch = launches[index];
            const double elapsed = launch_once(launch);
            if (elapsed < 0) {
                std::fprintf(stderr, "launch-benchmark: %s failed\n", launch.program.c_str());
                return false;
            }
            if (round >= 0) {
                launch.microseconds.push_back(elapsed);
            }
        }
    }
    return true;
}

void print_machine(int rounds) {
    utsname machine;
    uname(&machine);
    std::printf("%d interleaved rounds on %s %s %s, %ld cores\n", rounds, machine.sysname,
                machine.release, machine.machine, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf(
        "floor: the launch road's system calls without a C library; C floor: "
        "readlink and execvp after the C library's start-up\n");
}

void print_row_head(const Configuration& configuration) {
    std::printf("%6d %6d", configuration.variables, configuration.arguments);
}

// `medians` holds one row of VARIANTS per configuration.
void print_medians(const std::vector<double>& medians) {
    std::printf("\nmedian per launch (us)\n%6s %6s", "env", "args");
    for (const char* name : VARIANT_NAMES) {
        std::printf(" %9s", name);
    }
    std::printf("\n");
    for (std::size_t row = 0; row < std::size(CONFIGURATIONS); ++row) {
        print_row_head(CONFIGURATIONS[row]);
        for (int variant = 0; variant < VARIANTS; ++variant) {
            const double value = medians[row * VARIANTS + variant];
            value > 0 ? std::printf(" %9.1f", value) : std::printf(" %9s", "-");
        }
        std::printf("\n");
    }
}

void print_ratios(const std::vector<double>& medians) {
    std::printf("\n%6s %6s %16s %15s %17s %17s\n", "env", "args", "launcher/direct",
                "launcher/floor", "launcher/C floor", "wrapper/launcher");
    for (std::size_t row = 0; row < std::size(CONFIGURATIONS); ++row) {
        const double* median = &medians[row * VARIANTS];
        print_row_head(CONFIGURATIONS[row]);
        std::printf(" %16.3f", median[LAUNCHER] / median[DIRECT]);
        median[FLOOR] > 0 ? std::printf(" %15.3f", median[LAUNCHER] / median[FLOOR])
                          : std::printf(" %15s", "-");
        std::printf(" %17.3f", median[LAUNCHER] / median[BASELINE]);
        median[WRAPPER] > 0 ? std::printf(" %17.3f\n", median[WRAPPER] / median[LAUNCHER])
                            : std::printf(" %17s\n", "-");
    }
}

std::string counted(const std::optional<vorn::instruction_count::Count>& count, bool handed_over) {
    if (!count || count->handed_over != handed_over) {
        return "failed";
    }
    return std::to_string(count->instructions);
}

// The success path of the three launchers, to the execve of the target. The arguments matter
// less than the environment, which the C library's start-up reads variable by variable.
void print_success_instructions(const fs::path& installed) {
    constexpr Configuration counted_configurations[] = {{0, 0}, {50, 0}, {1000, 0}, {0, 1000}};
    constexpr Variant launchers[] = {LAUNCHER, FLOOR, BASELINE};
    std::printf("\nuser-space instructions to the execve of the target (single-stepped)\n");
    std::printf("%6s %6s", "env", "args");
    for (Variant variant : launchers) {
        std::printf(" %9s", VARIANT_NAMES[variant]);
    }
    std::printf("\n");
    for (const Configuration& configuration : counted_configurations) {
        print_row_head(configuration);
        for (Variant variant : launchers) {
            if (variant == FLOOR && !have_floor()) {
                std::printf(" %9s", "-");
                continue;
            }
            const fs::path program = installed / INSTALLED_NAMES[variant];
            const auto count = vorn::instruction_count::count(
                program, vorn::launch_inputs::arguments_of(program, configuration.arguments),
                vorn::launch_inputs::environment_of(configuration.variables));
            std::printf(" %9s", counted(count, true).c_str());
        }
        std::printf("\n");
    }
}

// Without vorn beside them: every step up to the execve that fails, and the report.
void print_failure_instructions(const fs::path& broken) {
    std::printf("\nuser-space instructions on the failure path, no vorn (single-stepped)\n");
    std::printf("%6s %6s %9s %9s %17s\n", "env", "args", "vorn-cli", "C floor", "vorn-cli/C floor");
    for (const int variables : {0, 50}) {
        std::optional<vorn::instruction_count::Count> counts[2];
        const char* names[2] = {"vorn-cli", "baseline"};
        for (int i = 0; i < 2; ++i) {
            const fs::path program = broken / names[i];
            counts[i] = vorn::instruction_count::count(
                program, {program}, vorn::launch_inputs::environment_of(variables));
        }
        print_row_head({variables, 0});
        std::printf(" %9s %9s", counted(counts[0], false).c_str(),
                    counted(counts[1], false).c_str());
        if (counts[0] && counts[1] && counts[1]->instructions > 0) {
            std::printf(" %17.3f", static_cast<double>(counts[0]->instructions) /
                                       static_cast<double>(counts[1]->instructions));
        }
        std::printf("\n");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 1000;
    char pattern[] = "/tmp/vorn-cli-bench.XXXXXX";
    if (rounds < 1 || mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "usage: launch-benchmark [ROUNDS]\n");
        return 1;
    }
    const fs::path scratch = pattern;
    const fs::path installed = scratch / "installed";
    const fs::path broken = scratch / "broken";  // no vorn: the failure path
    fs::create_directories(installed);
    fs::create_directories(broken);
    const char* sources[VARIANTS] = {TRIVIAL_PATH, LAUNCHER_PATH, FLOOR_PATH, BASELINE_PATH,
                                     WRAPPER_PATH};
    for (int variant = 0; variant < VARIANTS; ++variant) {
        if (variant != FLOOR || have_floor()) {
            install(sources[variant], installed / INSTALLED_NAMES[variant]);
        }
    }
    install(LAUNCHER_PATH, broken / "vorn-cli");
    install(BASELINE_PATH, broken / "baseline");

    // The shell wrapper costs several launches; once is enough to see how far behind it is.
    std::vector<Launch> launches;
    for (std::size_t row = 0; row < std::size(CONFIGURATIONS); ++row) {
        for (int variant = 0; variant < VARIANTS; ++variant) {
            if ((variant == FLOOR && !have_floor()) || (variant == WRAPPER && row > 0)) {
                continue;
            }
            const std::string program = installed / INSTALLED_NAMES[variant];
            launches.push_back(
                {row,
                 static_cast<Variant>(variant),
                 program,
                 vorn::launch_inputs::arguments_of(program, CONFIGURATIONS[row].arguments),
                 vorn::launch_inputs::environment_of(CONFIGURATIONS[row].variables),
                 {},
                 {},
                 {}});
        }
    }
    // The pointers only once every launch has its place.
    for (Launch& launch : launches) {
        launch.argument_vector = pointers_to(launch.arguments);
        launch.environment_vector = pointers_to(launch.environment);
    }
    if (!time_launches(launches, rounds)) {
        fs::remove_all(scratch);
        return 1;
    }

    std::vector<double> medians(std::size(CONFIGURATIONS) * VARIANTS, 0);  // 0: not measured
    for (const Launch& launch : launches) {
        medians[launch.row * VARIANTS + launch.variant] = median(launch.microseconds);
    }
    print_machine(rounds);
    print_medians(medians);
    print_ratios(medians);
    print_success_instructions(installed);
    print_failure_instructions(broken);
    fs::remove_all(scratch);
    return 0;
}
