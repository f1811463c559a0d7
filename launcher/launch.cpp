// The entry point and the launch sequence: find vorn, hand the process over to it, and report
// the failure when it cannot be started.
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "error.hpp"
#include "failure_report.hpp"
#include "path.hpp"
#include "process_state.hpp"
#include "target_location.hpp"

namespace vorn {
namespace {

// The launcher's argument vector as the kernel laid it out: `vector[count]` is null. Slot 0,
// the name the launcher was started by, is passed to no one, so it is free for the target path
// and the rest of the vector is passed on as it stands, without a copy.
struct LauncherArguments {
    int count;
    char** vector;
};

// The target gets SIGPIPE at its default action, as any program started from a shell expects,
// whatever the launcher inherited.
Failure hand_over() {
    if (std::signal(SIGPIPE, SIG_DFL) == SIG_ERR) {
        return OsError{errno};
    }
    return std::nullopt;
}

// Returns only when the target could not be started.
Error launch_target(Path& target, LauncherArguments arguments) {
    // With no entries at all there is no slot to reuse.
    char* target_path_alone[] = {nullptr, nullptr};
    char** target_arguments = arguments.count > 0 && arguments.vector[0] != nullptr
                                  ? arguments.vector
                                  : target_path_alone;
    target_arguments[0] = const_cast<char*>(target.c_str());
    if (Failure failure = hand_over()) {
        return *failure;
    }
    execvp(target_arguments[0], target_arguments);
    return OsError{errno};
}

[[noreturn]] void run_launcher(LauncherArguments arguments) {
    Path target;
    if (Failure failure = locate_target(target)) {
        report_launch_failure(*failure);
    }
    report_launch_failure(launch_target(target, arguments));
}

}  // namespace
}  // namespace vorn

int main(int argc, char** argv) {
    vorn::initialize_process();
    vorn::run_launcher({argc, argv});
}
