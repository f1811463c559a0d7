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

// In a readlink injection, OWN stands for the launcher's own first read of its path, which
// comes after any read the C library makes for itself.
constexpr std::string_view OWN = "OWN";

struct Fault {
    const char* description;
    std::vector<std::string> injections;  // strace's inject= expressions
    int status;                           // the exit status it ends with
    std::string line;                     // standard error before any diagnostic
    std::string diagnostic = "";          // the message of the internal failure, if one follows
    int execs = 1;                        // execve calls after the launcher's own
    int writes = 1;                       // write calls, each whole
};

// strace counts each call of the traced process from its first, but not the execve that starts
// it.
const Fault FAULTS[] = {
    {"own path unreadable", {"readlink:error=EACCES:when=OWN"}, 126, os_error_line(EACCES), "", 0},
    {"own path a loop", {"readlink:error=ELOOP:when=OWN"}, 126, os_error_line(ELOOP), "", 0},
    {"own path too long",
     {"readlink:error=ENAMETOOLONG:when=OWN"},
     126,
     os_error_line(ENAMETOOLONG),
     "",
     0},
    {"own path without memory",
     {"readlink:error=ENOMEM:when=OWN"},
     126,
     os_error_line(ENOMEM),
     "",
     0},
    // Only the write of a report is repeated when a signal interrupts it.
    {"own path read interrupted",
     {"readlink:error=EINTR:when=OWN"},
     126,
     os_error_line(EINTR),
     "",
     0},
    {"no /proc/self/exe",
     {"readlink:error=ENOENT:when=OWN"},
     126,
     failure_line(NO_PROC_MESSAGE),
     "",
     0},
    // The first rt_sigaction ignores SIGPIPE at start, the second is the hand-over.
    {"hand-over refused", {"rt_sigaction:error=EINVAL:when=2"}, 126, os_error_line(EINVAL), "", 0},
    // The probe is a binary, so the refusal is reported without a try through /bin/sh.
    {"no format the kernel knows", {"execve:error=ENOEXEC:when=1+"}, 126, os_error_line(ENOEXEC)},
    // A file that cannot be looked at is not handed to the shell, which could not read it
    // either: the kernel's refusal stands, not the open's.
    {"no format the kernel knows, and the target unreadable",
     {"execve:error=ENOEXEC:when=1+", "openat:error=EACCES"},
     126,
     os_error_line(ENOEXEC)},
    {"no format the kernel knows, and the target's first bytes unreadable",
     {"execve:error=ENOEXEC:when=1+", "read:error=EIO"},
     126,
     os_error_line(ENOEXEC)},
    {"target busy being written", {"execve:error=ETXTBSY:when=1"}, 126, os_error_line(ETXTBSY)},
    {"target a loop of links", {"execve:error=ELOOP:when=1"}, 126, os_error_line(ELOOP)},
    {"the line refused",
     {"write:error=EIO:when=1"},
     101,
     "",
     PRINTING_FAILED + os_error_text(EIO),
     1,
     2},
    {"the line refused, non-blocking",
     {"write:error=EAGAIN:when=1"},
     101,
     "",
     PRINTING_FAILED + os_error_text(EAGAIN),
     1,
     2},
    {"the line refused, disk full",
     {"write:error=ENOSPC:when=1"},
     101,
     "",
     PRINTING_FAILED + os_error_text(ENOSPC),
     1,
     2},
    {"a write that writes nothing",
     {"write:retval=0:when=1"},
     101,
     "",
     PRINTING_FAILED + std::string(INCOMPLETE_WRITE),
     1,
     2},
    // Nothing is tried after a refused diagnostic.
    {"the line and the diagnostic refused", {"write:error=EIO:when=1+"}, 101, "", "", 1, 2},
    {"write interrupted once", {"write:error=EINTR:when=1"}, 126, NO_TARGET, "", 1, 2},
    // An injected count skips the call: the three bytes it claims are lost, the rest follows.
    {"short write", {"write:retval=3:when=1"}, 126, NO_TARGET.substr(3), "", 1, 2},
};

std::string with_own_read(std::string injection, int ordinal) {
    if (const std::size_t at = injection.find(OWN); at != std::string::npos) {
        injection.replace(at, OWN.size(), std::to_string(ordinal));
    }
    return injection;
}

TEST(Faults, EachEndsAsIntended) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    const int own_read = own_path_read_ordinal();
    ASSERT_GT(own_read, 0);
    for (const Fault& fault : FAULTS) {
        Installation installation;
        // Faults on the way out are met with no target there; the others before any exec.
        const bool on_the_way_out = fault.injections[0].starts_with("write");
        if (on_the_way_out) {
            fs::remove(installation.target());
        }
        std::vector<std::string> options;
        for (const std::string& injection : fault.injections) {
            options.insert(options.end(), {"-e", "inject=" + with_own_read(injection, own_read)});
        }
        const Traced traced = trace(launch(installation), options);
        EXPECT_EQ(traced.end.exit_status, fault.status) << fault.description;
        const std::string& text = traced.end.standard_error;
        if (fault.diagnostic.empty()) {
            EXPECT_EQ(text, fault.line) << fault.description;
        } else {
            ASSERT_TRUE(text.starts_with(fault.line)) << fault.description << ":\n" << text;
            const std::optional<Diagnostic> diagnostic =
                parse_diagnostic(text.substr(fault.line.size()));
            ASSERT_TRUE(diagnostic) << fault.description << ":\n" << text;
            EXPECT_EQ(diagnostic->message, fault.diagnostic) << fault.description;
            EXPECT_TRUE(names_a_call_to_fail(*diagnostic))
                << fault.description << ": " << diagnostic->file << ":" << diagnostic->line;
        }
        EXPECT_FALSE(installation.target_ran()) << fault.description;
        const std::vector<Call> calls = launcher_calls(traced);
        EXPECT_EQ(static_cast<int>(calls_named(traced.calls, "execve").size()) - 1, fault.execs)
            << fault.description;
        EXPECT_EQ(calls_named(calls, "write").size(), static_cast<std::size_t>(fault.writes))
            << fault.description;
        // A failed read of the own path is never repeated. (The C library may still read the
        // link for itself when it starts after the launcher has stopped, into a buffer of its
        // own size.)
        if (fault.injections[0].starts_with("readlink")) {
            const std::vector<Call> reads = calls_named(calls, "readlink");
            ASSERT_GE(reads.size(), static_cast<std::size_t>(own_read)) << fault.description;
            const std::string& failed = reads[static_cast<std::size_t>(own_read) - 1].arguments;
            const std::string size = failed.substr(failed.rfind(", "));
            for (std::size_t i = static_cast<std::size_t>(own_read); i < reads.size(); ++i) {
                EXPECT_FALSE(reads[i].arguments.ends_with(size))
                    << fault.description << ": read again: " << unescape(reads[i].arguments);
            }
        }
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
