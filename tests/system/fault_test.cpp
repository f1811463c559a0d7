// Every fault the launcher can meet on its way, injected into the real binary by strace, and
// how each one ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

std::string os_error_line(int number) {
    return joined(failure_pieces(number));
}

const std::string NO_TARGET = os_error_line(ENOENT);

// What standard error holds after `before` when an internal failure follows: the diagnostic,
// whose header names the source line of the failed step.
bool is_diagnostic_after(const std::string& text, const std::string& before,
                         const std::string& message) {
    const std::string header =
        "\nvorn-cli: internal failure in thread 'main' at "
        "launcher/failure_report.cpp:";
    const std::string rest = "\n" + message +
                             "\nnote: run with VORN_CLI_BACKTRACE=1 in the environment to print "
                             "a stack trace\n";
    if (!text.starts_with(before + header) || !text.ends_with(rest)) {
        return false;
    }
    const std::string line = text.substr(before.size() + header.size(),
                                         text.size() - before.size() - header.size() - rest.size());
    return !line.empty() && line.find_first_not_of("0123456789") == std::string::npos;
}

struct Fault {
    const char* description;
    std::string injection;        // strace's inject= expression
    int status;                   // the exit status it ends with
    std::string line;             // standard error before any diagnostic
    std::string diagnostic = "";  // the message of the internal failure, if one follows
    int execs = 1;                // execve calls after the launcher's own: those of the target
};

// strace counts each call of the traced process from its first, but not the execve that starts
// it. The C library's static start-up reads /proc/self/exe for itself before main, so the
// launcher's own read is the second.
const Fault FAULTS[] = {
    {"own path unreadable", "readlink:error=EACCES:when=2", 126, os_error_line(EACCES), "", 0},
    {"own path a loop", "readlink:error=ELOOP:when=2", 126, os_error_line(ELOOP), "", 0},
    {"own path too long", "readlink:error=ENAMETOOLONG:when=2", 126, os_error_line(ENAMETOOLONG),
     "", 0},
    {"own path without memory", "readlink:error=ENOMEM:when=2", 126, os_error_line(ENOMEM), "", 0},
    {"no /proc/self/exe", "readlink:error=ENOENT:when=2", 126,
     "vorn-cli: failed to launch vorn: no /proc/self/exe available. Is /proc mounted?\n", "", 0},
    // The first rt_sigaction ignores SIGPIPE at start, the second is the hand-over.
    {"hand-over refused", "rt_sigaction:error=EINVAL:when=2", 126, os_error_line(EINVAL), "", 0},
    // execvp hands a file the kernel refuses with ENOEXEC to /bin/sh, which is refused too.
    {"no format the kernel knows", "execve:error=ENOEXEC:when=1+", 126, os_error_line(ENOEXEC), "",
     2},
    {"target busy being written", "execve:error=ETXTBSY:when=1", 126, os_error_line(ETXTBSY)},
    {"target a loop of links", "execve:error=ELOOP:when=1", 126, os_error_line(ELOOP)},
    {"first piece of the line refused", "write:error=EIO:when=1", 101, "",
     "failed printing to stderr: Input/output error (os error 5)"},
    {"description refused, non-blocking", "write:error=EAGAIN:when=4", 101,
     "vorn-cli: failed to launch vorn: ",
     "failed printing to stderr: Resource temporarily unavailable (os error 11)"},
    {"number refused, disk full", "write:error=ENOSPC:when=6", 101,
     "vorn-cli: failed to launch vorn: No such file or directory (os error ",
     "failed printing to stderr: No space left on device (os error 28)"},
    {"write that writes nothing", "write:retval=0:when=2", 101, "vorn-cli: failed to launch ",
     "failed printing to stderr: failed to write whole buffer"},
    {"write interrupted once", "write:error=EINTR:when=1", 126, NO_TARGET},
    // An injected count skips the call: the three bytes it claims are lost, the rest follows.
    {"short write", "write:retval=3:when=1", 126, NO_TARGET.substr(3)},
};

TEST(Faults, EachEndsAsIntended) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    for (const Fault& fault : FAULTS) {
        Installation installation;
        // Faults on the way out are met with no target there; the others before any exec.
        if (fault.injection.starts_with("write")) {
            fs::remove(installation.target());
        }
        const Traced traced = trace(launch(installation), {"-e", "inject=" + fault.injection});
        EXPECT_EQ(traced.end.exit_status, fault.status) << fault.description;
        if (fault.diagnostic.empty()) {
            EXPECT_EQ(traced.end.standard_error, fault.line) << fault.description;
        } else {
            EXPECT_TRUE(
                is_diagnostic_after(traced.end.standard_error, fault.line, fault.diagnostic))
                << fault.description << ":\n"
                << traced.end.standard_error;
        }
        EXPECT_FALSE(installation.target_ran()) << fault.description;
        // The launcher's own execve comes first.
        const int execs = static_cast<int>(calls_named(traced.calls, "execve").size()) - 1;
        EXPECT_EQ(execs, fault.execs) << fault.description;
    }
}

TEST(Faults, TheKernelsOwnRefusalsOfTheTarget) {
    const struct {
        const char* description;
        std::function<void(const Installation&, std::optional<int>&)> arrange;
        int error;
    } cases[] = {
        {"a loop of symbolic links",
         [](const Installation& i, std::optional<int>&) {
             fs::remove(i.target());
             fs::create_symlink("vorn", i.target());
         },
         ELOOP},
        {"a target open for writing",
         [](const Installation& i, std::optional<int>& writer) {
             writer = open(i.target().c_str(), O_WRONLY | O_CLOEXEC);
         },
         ETXTBSY},
    };
    for (const auto& row : cases) {
        Installation installation;
        std::optional<int> writer;
        row.arrange(installation, writer);
        const End end = run(launch(installation));
        EXPECT_EQ(end.exit_status, 126) << row.description;
        EXPECT_EQ(end.standard_error, os_error_line(row.error)) << row.description;
        if (writer) {
            close(*writer);
        }
    }
}

}  // namespace
}  // namespace vorn::testing
