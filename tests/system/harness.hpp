// Starting the built launcher from a test in a chosen process state, and reading what the probe
// target reports back.
#pragma once

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "labels.hpp"
#include "road/failure_texts.hpp"

namespace vorn::testing {

// What the probe found in its process.
struct Descriptor {
    int status_flags;      // F_GETFL
    int descriptor_flags;  // F_GETFD
    std::string target;    // the text of /proc/self/fd/N
};

struct Report {
    pid_t pid = 0;
    std::string working_directory;
    std::vector<std::string> arguments;
    std::vector<std::string> environment;
    std::map<int, Descriptor> descriptors;
    std::uint64_t ignored_signals = 0;
    std::uint64_t blocked_signals = 0;
    std::vector<std::pair<int, int>> shared;  // standard descriptors on one open file description
};

// Whether descriptor `fd` is open on "/dev/null" for reading and writing and not closed at an
// exec: what the launcher opens in place of a closed standard descriptor.
bool on_dev_null_read_write(const Report& report, int fd);

// The numbers of the descriptors the probe found open, in ascending order.
std::vector<int> descriptor_numbers(const Report& report);

// A fresh directory holding the launcher as "vorn-cli" and the probe as "vorn", removed at the
// end of the test.
class Installation {
  public:
    Installation();
    ~Installation();
    Installation(const Installation&) = delete;
    Installation& operator=(const Installation&) = delete;

    const std::filesystem::path& directory() const { return directory_; }
    std::filesystem::path launcher() const { return directory_ / "vorn-cli"; }
    std::filesystem::path target() const { return directory_ / "vorn"; }

    // Puts another copy of the launcher at `path`, with the probe as "vorn" beside it.
    void install_at(const std::filesystem::path& path) const;

    bool target_ran() const;
    // What the probe reported; a report that is missing or cut short fails the test.
    Report report() const;

  private:
    std::filesystem::path directory_;
};

enum class StandardError {
    captured,             // a file that the test reads back
    dev_full,             // every write fails with ENOSPC
    read_only,            // open, but not for writing: writes fail with EBADF
    pipe_without_reader,  // writes raise SIGPIPE, or fail with EPIPE while it is ignored
};

// A run that takes longer has hung.
inline constexpr int RUN_TIME_LIMIT_SECONDS = 60;

// How to start a program: its argument vector and the state it starts in.
struct Start {
    std::filesystem::path program;
    std::vector<std::string> arguments;                   // argv[0] included
    std::optional<std::vector<std::string>> environment;  // the test's own when unset
    bool search_path = false;                             // find `program` through PATH
    std::filesystem::path working_directory;              // the test's own when empty
    StandardError standard_error = StandardError::captured;
    std::vector<int> ignored_signals;
    std::vector<int> blocked_signals;
    std::vector<std::pair<int, rlimit>> limits;
    std::vector<int> closed_descriptors;
    // Descriptors of the test's own that the program gets under another number: (the test's, the
    // program's). They take the place of what `standard_error` and the captured output would
    // put there.
    std::vector<std::pair<int, int>> descriptors;
    std::function<void()> prepare;  // runs in the child last, just before the exec
    // A run that could loop gets a shorter limit, so that a loop fails fast. A run that outlives
    // its limit fails the test.
    int time_limit_seconds = RUN_TIME_LIMIT_SECONDS;
    // An exec that fails is a failure of the test unless the test looks for it.
    bool exec_may_fail = false;
};

// The probe's bytes with an ELF header that names another machine than this one, one that no
// binfmt_misc handler (such as qemu-user's) claims: the kernel refuses it with ENOEXEC.
std::string probe_for_another_machine();

// The first `size` bytes of the probe: an ELF file cut short.
std::string probe_cut_to(std::size_t size);

// Writes `bytes` to `path` as an executable file.
void write_executable(const std::filesystem::path& path, const std::string& bytes);

// The installation's vorn made a symbolic link to the launcher beside it.
void link_vorn_to_the_launcher(const Installation& installation);

// For Start::prepare: the child gets a mount namespace of its own, in a user namespace of its
// own where only that lets it have one, and makes `change` there. It ends the child with status
// 125 when either cannot be had.
void in_private_mounts(const std::function<bool()>& change);

// For Start::prepare: the child gets a mount namespace of its own without /proc, or with an
// empty /dev. They end the child with status 125 when that cannot be had.
void without_proc();
void without_dev();

// A system call that a seccomp filter refuses with `error`, as a sandbox would: every call, or
// only those whose first argument is `descriptor` and whose third is `size`.
struct Refusal {
    long call;
    int error;
    std::optional<unsigned> descriptor;
    std::optional<unsigned> size;
};

// For Start::prepare: the child and what it executes run under a seccomp filter that makes
// these refusals. It ends the child with status 125 when no filter can be installed.
std::function<void()> refusing(std::vector<Refusal> refusals);

// The calls named poll on this machine: poll itself where the kernel has it, and ppoll.
std::vector<long> poll_calls();

// The calls named fcntl on this machine: fcntl, and fcntl64 where the kernel has it, as 32-bit
// machines do, whose C library makes fcntl64 of every fcntl().
inline std::vector<long> fcntl_calls() {
#ifdef SYS_fcntl64
    return {SYS_fcntl, SYS_fcntl64};
#else
    return {SYS_fcntl};
#endif
}

// For Start::prepare: every call named poll refused with `error`, as refusing() makes it.
std::function<void()> refusing_poll(int error);

// Whether a child of this process can be prepared so, tried on a program of the harness's own
// (/bin/true), never on the launcher under test, whose own failure would read as a missing
// capability.
bool prepares_here(const std::function<void()>& prepare);

// What a test's set-up may need, each tried as that test would make it.
bool proc_can_be_removed();
bool dev_can_be_replaced();
bool seccomp_filters_available();
bool can_become(uid_t user, gid_t group);
// Whether a mount namespace with a /dev of its own can be had: dev_can_be_replaced().
bool mount_namespaces_available();

// Starts the launcher as a program would, with argv[0] "vorn-cli".
Start launch(const Installation& installation, std::vector<std::string> forwarded = {});

struct End {
    pid_t pid = 0;
    int exit_status = -1;    // -1 unless the process exited
    int signal = 0;          // the signal that killed it, if one did
    int exec_error = 0;      // errno when the test could not even start the program
    bool timed_out = false;  // killed after its time limit, with everything it started
    std::string standard_error;
    std::string standard_output;
};

End run(const Start& start);

// `start` with `size` bytes of arguments added, an empty environment and the stack limit fixed at
// 8 MiB, which sets the kernel's limit on arguments. The bytes come in arguments of 64 KiB at
// most, since no single one may exceed 128 KiB.
Start with_arguments_of_size(Start start, std::size_t size);

// The largest size of arguments that `with_arguments_of_size` may add to `start` before the
// kernel refuses to execute it with E2BIG, found by bisection.
std::size_t largest_arguments_that_fit(const Start& start);

// One system call as strace printed it, with strings as \x escapes.
struct Call {
    std::string name;
    std::string arguments;
    std::string result;
};

struct Traced {
    std::string program;  // what was traced
    End end;
    std::vector<Call> calls;
};

// The launcher under test carries the sanitizer runtime, which makes system calls of its own.
inline constexpr bool LAUNCHER_SANITIZED = LAUNCHER_SANITIZED_BUILD;

// The launcher under test is linked statically.
inline constexpr bool LAUNCHER_STATIC = LAUNCHER_STATIC_BUILD;

// The launcher under test runs the launch from its own entry point, before the C library starts,
// and enters the C library only when the launch cannot finish.
inline constexpr bool LAUNCHER_EARLY_START = LAUNCHER_EARLY_START_BUILD;

// The launcher under test carries gcov counters, which it writes out with system calls of its
// own before each exec and abort and at its exit.
inline constexpr bool LAUNCHER_COVERAGE = LAUNCHER_COVERAGE_BUILD;

// Counting or faulting the launcher's own system calls means nothing when the sanitizer runtime
// makes the same calls for itself at start-up.
#define SKIP_COUNTING_CALLS_IF_SANITIZED()                                               \
    if (LAUNCHER_SANITIZED) {                                                            \
        SKIP_IN_THIS_BUILD()                                                             \
            << "the sanitizer runtime makes system calls of its own, so the launcher's " \
               "cannot be counted or faulted";                                           \
    }

// A test that takes /proc away needs a mount namespace, and a launcher without the sanitizer
// runtime, which cannot start without /proc.
#define SKIP_UNLESS_PROC_CAN_BE_REMOVED()                                                     \
    if (LAUNCHER_SANITIZED) {                                                                 \
        SKIP_IN_THIS_BUILD()                                                                  \
            << "the sanitizer runtime cannot start without /proc, which this test "           \
               "removes";                                                                     \
    }                                                                                         \
    if (!proc_can_be_removed()) {                                                             \
        GTEST_SKIP() << "/proc cannot be removed here: neither a mount namespace nor a user " \
                        "namespace can be made";                                              \
    }

// A test that needs a program only a few tests use skips when configure found none (TOOL_PATH
// empty), in configure's words (TOOL_MISSING): the program and the Debian package that has it.
#define SKIP_WITHOUT(TOOL)                       \
    if (std::string_view(TOOL##_PATH).empty()) { \
        GTEST_SKIP() << TOOL##_MISSING;          \
    }

// Runs `start` under `strace -f` with the given options (such as "-e", "trace=write"). Closed
// descriptors and a limit of descriptors or of the file size are set up between strace and the
// program, since strace would not survive them itself.
Traced trace(Start start, const std::vector<std::string>& options);

// Traces the writes of `start` with the first one refused (EIO): a failing launch's line, which
// ends in an internal failure, and whose later writes get through.
Traced trace_with_the_line_refused(Start start);

// The failure line with the given text of the error, as the launcher writes it: in one write.
std::string failure_line(const std::string& error_text);

// The failure line for an operating-system error.
std::string os_error_line(int number);

// The text of an error number in a failure line or a diagnostic: the C library's description
// and " (os error N)".
std::string os_error_text(int number);

// The failure line when there is no file named vorn beside the launcher.
inline const std::string NO_TARGET = os_error_line(ENOENT);

// The argument vector the target should receive: its own path, then the forwarded arguments.
std::vector<std::string> target_arguments(const Installation& installation,
                                          std::vector<std::string> forwarded);

// A signal's bit in the probe's ignored and blocked sets.
std::uint64_t signal_bit(int signal);

// An internal-failure diagnostic taken apart: "\n", the header "vorn-cli: internal failure in
// thread 'main' at FILE:LINE", "\n", the message, "\n", the closing line unless a stack trace
// was asked for.
struct Diagnostic {
    std::string file;
    unsigned line = 0;
    std::string message;
};

// Whether a diagnostic closes with CLOSING_LINE: only when no stack trace was asked for.
enum class Closing { hint, none };

// The diagnostic that `text` is exactly, if it is one.
std::optional<Diagnostic> parse_diagnostic(const std::string& text,
                                           Closing closing = Closing::hint);

// One frame line of a stack trace: "  #N FILE+0xOFFSET", then " build-id HEX" where the object
// has one.
struct Frame {
    int number = -1;
    std::string file;
    std::string offset;  // "0x..."
    std::string build_id;
};

// The frame lines after the heading "stack trace:" in `text`, taken apart from both ends, since
// a file's path may hold blanks. A line there that is no whole frame fails the test.
std::vector<Frame> stack_trace_frames(const std::string& text);

// Line `line` (from 1) of `file`, a file of the checkout named from its top or as the debug
// information names it under the builder's prefix maps; empty when there is none.
std::string source_line(const std::string& file, unsigned line);

// Whether the place a diagnostic names is a call on the way to the internal failure (the
// launcher's functions for it all begin with "fail_"): a wrong file or line names something
// else.
bool names_a_call_to_fail(const Diagnostic& diagnostic);

// The whole of a file, as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// A tool that the tests start, a build among them, ends within this or has hung.
inline constexpr int TOOL_TIME_LIMIT_SECONDS = 600;

// Runs a shell command and returns what it printed to standard output; a command that fails, or
// outlives its limit, fails the test with what it printed to both.
std::string output_of(const std::string& command, int time_limit_seconds = TOOL_TIME_LIMIT_SECONDS);

// `word` as one word of a shell command, whatever bytes it holds.
std::string shell_word(const std::string& word);

// Turns strace's \x escapes back into bytes.
std::string unescape(const std::string& quoted);

// The bytes of each write to descriptor 2, in order.
std::vector<std::string> stderr_writes(const std::vector<Call>& calls);

// The calls the traced program made: those after its own execve and up to the next one that
// succeeds, the target's, if there is one. A trace without the program's own execve fails the
// test.
std::vector<Call> launcher_calls(const Traced& traced);

// The calls named `name`.
std::vector<Call> calls_named(const std::vector<Call>& calls, const std::string& name);

// Which readlink call of its process, counted from 1 as strace's `when=` counts, is the
// launcher's own first read of its path. The C library may read the same link before the
// launcher runs; the launcher reads its path right after its one poll, so the first readlink
// after the poll is its own. Found by tracing one untouched launch.
int own_path_read_ordinal();

// A path of exactly `length` bytes for the launcher, inside `directory`, in components short
// enough for the file system; empty where `directory` leaves no room for one.
std::filesystem::path launcher_path_of_length(const std::filesystem::path& directory,
                                              std::size_t length);

}  // namespace vorn::testing
