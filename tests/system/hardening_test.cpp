// What Debian's hardening-check sees of the static PIE launcher. It reads a program's hardening
// from its headers and its imported functions: a static executable imports none, so its stack
// protector and checked string functions cannot show, and it takes a PIE for one with a PT_PHDR
// header, which GNU ld writes only beside an interpreter, so that it calls a static PIE "a
// regular shared library" and lets it pass. What it can see must all be there.
#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "hardening_check.hpp"
#include "harness.hpp"

namespace vorn::testing {
namespace {

TEST(Hardening, HardeningCheckFindsPieReadOnlyRelocationsAndImmediateBinding) {
    SKIP_WITHOUT(HARDENING_CHECK);
    if (!LAUNCHER_PIE_BUILD) {
        SKIP_IN_THIS_BUILD()
            << "this launcher is not a static PIE: a dynamic one is the compiler's "
               "default, and a static one that is not a PIE has no dynamic section, "
               "whose flags hardening-check reads for immediate binding";
    }
    // Fails the test unless every check left on passes.
    const std::string report = output_of(hardening_check_command() + shell_word(LAUNCHER_PATH));
    EXPECT_NE(report.find("Position Independent Executable: "), std::string::npos) << report;
    EXPECT_EQ(report.find("normal executable"), std::string::npos) << report;
    EXPECT_NE(report.find("Read-only relocations: yes"), std::string::npos) << report;
    EXPECT_NE(report.find("Immediate binding: yes"), std::string::npos) << report;
}

// What hardening-check cannot see in a static executable, read from the code: the launcher's
// own functions check their stack guard and call the C library's __stack_chk_fail, which the
// static link holds (a dynamic launcher calls it through its PLT).
TEST(Hardening, TheLaunchersOwnFunctionsAreStackProtected) {
    std::istringstream disassembly(output_of(shell_word(OBJDUMP_PATH) + " -d --no-show-raw-insn " +
                                             shell_word(LAUNCHER_PATH)));
    std::set<std::string> protected_functions;
    std::string function;
    for (std::string line; std::getline(disassembly, line);) {
        if (line.ends_with(">:")) {
            function = line.substr(line.find('<') + 1);
        } else if (function.starts_with("_ZN4vorn") &&
                   line.find("<__stack_chk_fail") != std::string::npos) {
            protected_functions.insert(function);
        }
    }
    EXPECT_FALSE(protected_functions.empty())
        << "no function of the launcher calls __stack_chk_fail";
}

}  // namespace
}  // namespace vorn::testing
