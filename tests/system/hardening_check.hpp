// Debian's hardening-check, as the tests start it on a launcher.
#pragma once

#include <string>

#include "spawn.hpp"
#include "text.hpp"

namespace vorn::testing {

// hardening-check's command with the checks left out that no static launcher can pass: those
// that read imported functions, and control-flow and branch protection, which only the
// builder's flags turn on. Ends with a blank, for the options and files that follow. A
// hardening-check that knows branch protection checks it by default, and one that does not
// refuses the option: its --help says which it is (and some exit 1 after it).
inline std::string hardening_check_command() {
    const std::string help = output_of(shell_word(HARDENING_CHECK_PATH) + " --help 2>&1 || true");
    const bool branch_protection = help.find("--nobranchprotection") != std::string::npos;
    return shell_word(HARDENING_CHECK_PATH) + " --nostackprotector --nofortify --nocfprotection " +
           (branch_protection ? "--nobranchprotection " : "");
}

}  // namespace vorn::testing
