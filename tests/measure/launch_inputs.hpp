// The environments and argument lists that launches are measured with, shared by the budget
// tests and the benchmark, so that "50 variables" is the same environment in both.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vorn::launch_inputs {

// `count` variables of the length a shell's environment has, on the order of PATH entries and
// locale settings. The C library's start-up reads every one of them.
inline std::vector<std::string> environment_of(int count) {
    std::vector<std::string> environment;
    for (int i = 0; i < count; ++i) {
        char variable[64];
        std::snprintf(variable, sizeof variable, "VORN_BENCH_%04d=/usr/local/share/vorn/value-%04d",
                      i, i);
        environment.emplace_back(variable);
    }
    return environment;
}

// `argv[0]` followed by `count` arguments.
inline std::vector<std::string> arguments_of(const std::string& program, int count) {
    std::vector<std::string> arguments = {program};
    for (int i = 0; i < count; ++i) {
        arguments.push_back("--argument-" + std::to_string(i));
    }
    return arguments;
}

}  // namespace vorn::launch_inputs
