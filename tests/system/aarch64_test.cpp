// The aarch64 launcher under user-mode emulation (qemu-aarch64-static), with the native probe as
// its target: qemu runs the launcher, and hands its execve of the native probe to the kernel.
//
// What qemu does of its own, found by tracing it: it opens the launcher's file on the lowest
// free descriptor (descriptor 0 when standard input is closed) and closes it again before the
// launcher's first instruction, so the launcher starts with the descriptors it was given. It
// answers the launcher's readlinkat of /proc/self/exe itself, from the path it was given to
// run, even without /proc mounted. It sets every signal's disposition at its own start, so
// dispositions that the launcher inherited as ignored do not reach it; the SIGPIPE that the
// launcher itself ignores does reach the host, and with it the target, unless the launcher sets
// it back before its execve.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "harness.hpp"
#include "packages.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// An installation whose launcher is the aarch64 one, with the native probe as vorn.
struct Aarch64Installation : Installation {
    // The base class is constructed first, so launcher() can already be asked for here. Where a
    // file is at that path already, overwrite_existing replaces it; without the option copy_file
    // would throw.
    Aarch64Installation() {
        fs::copy_file(AARCH64_LAUNCHER_PATH, launcher(), fs::copy_options::overwrite_existing);
    }
};

// The launcher at `launcher` under the emulator, started as qemu would be from a shell.
Start emulated(const fs::path& launcher, std::vector<std::string> forwarded = {}) {
    // Argument 0 is qemu's own name, argument 1 the launcher's path and the rest the launcher's
    // arguments. Tests rely on these positions: qemu's options are inserted before index 1, and a
    // launcher that has been moved is named again at index 1.
    Start start;
    start.program = QEMU_AARCH64_PATH;
    start.arguments = {"qemu-aarch64-static", launcher.string()};
    start.arguments.insert(start.arguments.end(), forwarded.begin(), forwarded.end());
    return start;
}

// The argument vector that the target must report: its own full path, then what was forwarded. The
// vector is taken by value, so the insertion leaves the caller's list as it was.
std::vector<std::string> target_arguments(const Installation& installation,
                                          std::vector<std::string> forwarded) {
    forwarded.insert(forwarded.begin(), installation.target().string());
    return forwarded;
}

// Signal n is bit n - 1 of the mask: SIGHUP (1) gives 1, and SIGPIPE (13) gives 1 << 12, or 4096.
// The shifted one is 64 bits wide because Linux numbers signals up to 64. Signal 0 has no bit and
// must not be passed, as the shift would be by -1.
std::uint64_t bit(int signal) {
    return std::uint64_t{1} << (signal - 1);
}

TEST(Aarch64, TheLauncherIsAStaticAarch64ExecutableWithABuildId) {
    const std::string readelf = shell_word(READELF_PATH) + " ";
    const std::string launcher = " " + shell_word(AARCH64_LAUNCHER_PATH);
    EXPECT_NE(output_of(readelf + "-h" + launcher).find("AArch64"), std::string::npos);
    // A program header of type INTERP would name a dynamic loader; its absence is what shows the
    // executable to be static.
    EXPECT_EQ(output_of(readelf + "-l" + launcher).find("INTERP"), std::string::npos);
    // A build-id of 20 bytes is 40 hexadecimal digits.
    EXPECT_EQ(build_id(AARCH64_LAUNCHER_PATH).size(), 40u);
}

TEST(Aarch64, ForwardsEveryArgumentByteForByteAndTheTargetsStatus) {
    // Each row would show a different kind of damage: an empty argument dropped, a byte that is
    // not valid UTF-8 converted, an option taken by the launcher or qemu for itself, or text split
    // or expanded as a shell would.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--verbose", "report.txt"},
        {"", "x"},
        {"\xff"},
        {"--help", "--version", "--", "-"},
        {"two words", "*", "$HOME", "'quoted'", "\"", "\\", "a\nb", "\t"},
    };
    // Counted across the rows, so that they expect the statuses 1 to 6. None is 0, and a fixed
    // status in the launcher could not satisfy them all.
    int status = 0;
    for (const auto& forwarded : cases) {
        Aarch64Installation installation;
        Start start = emulated(installation.launcher(), forwarded);
        // This one variable is the whole environment of the launch. The report is compared with it
        // in full below, so a variable added or lost on the way to the target fails the test.
        start.environment = {"PROBE_EXIT_STATUS=" + std::to_string(++status)};
        const End end = run(start);
        EXPECT_EQ(end.exit_status, status) << end.standard_error;
        // Checked with ASSERT before the report is read, since a target that did not run leaves
        // none to read.
        ASSERT_TRUE(installation.target_ran()) << end.standard_error;
        const Report report = installation.report();
        EXPECT_EQ(report.arguments, target_arguments(installation, forwarded));
        EXPECT_EQ(report.environment, *start.environment);
        EXPECT_EQ(end.standard_error, "");
        EXPECT_EQ(end.standard_output, "");
    }
}

TEST(Aarch64, TheTargetPathIsArgumentZeroWhateverTheLauncherWasStartedBy) {
    Aarch64Installation installation;
    // The link gets a directory to itself, with no vorn in it. A launcher that looked beside the
    // name it was started by, instead of beside its real file, would find no target.
    const fs::path links = installation.directory() / "links";
    fs::create_directories(links);
    fs::create_symlink(installation.launcher(), links / "other-name");
    Start by_link = emulated(links / "other-name", {"x"});
    Start relative = emulated("./vorn-cli", {"x"});
    relative.working_directory = installation.directory();
    // qemu's -0 sets the launcher's own argv[0].
    Start odd_name = emulated(installation.launcher(), {"x"});
    // The vector becomes qemu-aarch64-static, -0, /somewhere/else/vorn, the launcher's path, x.
    // The options have to stand before the launcher's path, because what follows that path belongs
    // to the launcher.
    odd_name.arguments.insert(odd_name.arguments.begin() + 1, {"-0", "/somewhere/else/vorn"});
    for (const auto& [description, start] :
         {std::pair{"a symbolic link of another name", by_link},
          std::pair{"a relative path", relative}, std::pair{"a misleading argv[0]", odd_name}}) {
        // The three starts share one installation, so the last report is removed first; otherwise
        // a target that did not run could pass on the report of the start before it. On the first
        // pass there is nothing to remove, which is no error.
        fs::remove(installation.directory() / "report");
        const End end = run(start);
        ASSERT_EQ(end.exit_status, 0) << description << ": " << end.standard_error;
        EXPECT_EQ(installation.report().arguments, target_arguments(installation, {"x"}))
            << description;
    }
}

TEST(Aarch64, ClosedStandardDescriptorsAreOpenedOnDevNullAndTheRestDuplicateIt) {
    // `closed` lists the descriptors closed at the start, and `shared` the pairs that the target
    // must report as duplicates of each other. With 1 and 2 closed, one is opened and the other
    // duplicates it, giving the pair {1, 2}; with all three closed, every pair is shared.
    const struct {
        std::vector<int> closed;
        std::vector<std::pair<int, int>> shared;
    } cases[] = {
        {{0}, {}},
        {{1, 2}, {{1, 2}}},
        {{0, 1, 2}, {{0, 1}, {0, 2}, {1, 2}}},
    };
    for (const auto& row : cases) {
        Aarch64Installation installation;
        Start start = emulated(installation.launcher());
        start.closed_descriptors = row.closed;
        const End end = run(start);
        ASSERT_EQ(end.exit_status, 0) << ::testing::PrintToString(row.closed);
        const Report report = installation.report();
        for (int fd = 0; fd <= 2; ++fd) {
            const bool closed = std::count(row.closed.begin(), row.closed.end(), fd) > 0;
            // contains() comes first because at() throws for a descriptor that is not open.
            // O_ACCMODE leaves just the access mode to compare, whatever other status flags are
            // set. Descriptor flags of 0 mean no close-on-exec, which would have closed the
            // descriptor at the execve.
            const bool on_dev_null =
                report.descriptors.contains(fd) &&
                report.descriptors.at(fd).target == "/dev/null" &&
                (report.descriptors.at(fd).status_flags & O_ACCMODE) == O_RDWR &&
                report.descriptors.at(fd).descriptor_flags == 0;
            // The comparison works both ways: a closed descriptor must have been repaired, and one
            // that was open must not have been replaced by /dev/null.
            EXPECT_EQ(on_dev_null, closed)
                << "descriptor " << fd << ", closed: " << ::testing::PrintToString(row.closed);
        }
        EXPECT_EQ(report.shared, row.shared) << ::testing::PrintToString(row.closed);
    }
}

TEST(Aarch64, TheTargetGetsSigpipeAtItsDefaultAction) {
    for (bool inherited_ignored : {false, true}) {
        Aarch64Installation installation;
        Start start = emulated(installation.launcher());
        if (inherited_ignored) {
            start.ignored_signals = {SIGPIPE};
        }
        ASSERT_EQ(run(start).exit_status, 0);
        // SIGPIPE's bit alone is tested, so other ignored signals in the report do not matter
        // here.
        EXPECT_EQ(installation.report().ignored_signals & bit(SIGPIPE), 0u)
            << "SIGPIPE inherited " << (inherited_ignored ? "ignored" : "at its default");
    }
}

TEST(Aarch64, InheritedIgnoredSignalsOtherThanSigpipePass) {
    Aarch64Installation installation;
    Start start = emulated(installation.launcher());
    start.ignored_signals = {SIGHUP, SIGQUIT};
    ASSERT_EQ(run(start).exit_status, 0);
    const std::uint64_t ignored = installation.report().ignored_signals;
    // A mask of 0 means that neither signal arrived. If just one of them did, the test goes on to
    // the comparison below and fails.
    if (ignored == 0) {
        GTEST_SKIP() << "qemu-aarch64-static sets every signal's disposition at its own start, so "
                        "ignored dispositions never reach the launcher; the native tests check "
                        "that they pass";
    }
    // SIGHUP (1) and SIGQUIT (3) give 1 | 4, or 5. Equality also demands that no further signal is
    // ignored, SIGPIPE included.
    EXPECT_EQ(ignored, bit(SIGHUP) | bit(SIGQUIT));
}

// The failure line as standard error receives it, in however many writes.
std::string failure_text(const std::string& reason) {
    return "vorn-cli: failed to launch vorn: " + reason + "\n";
}

// For ENOENT this is "vorn-cli: failed to launch vorn: No such file or directory (os error 2)" and
// a line feed. The text of strerror is copied into a string at once, as a later call may overwrite
// its buffer.
std::string os_error_text(int number) {
    return failure_text(std::string(std::strerror(number)) + " (os error " +
                        std::to_string(number) + ")");
}

// Joins the pieces in order with nothing between them, so a comparison does not depend on how the
// launcher divides its text into writes.
std::string concatenated(const std::vector<std::string>& writes) {
    std::string text;
    for (const std::string& piece : writes) {
        text += piece;
    }
    return text;
}

TEST(Aarch64, FailureLinesNameTheErrorAndEndWith126) {
    // `arrange` spoils a fresh installation after the Start is built and before it runs, so it may
    // change both. The file without permission to execute is left with no execute bit at all,
    // which the kernel refuses even to root.
    const struct {
        const char* description;
        std::function<void(const Installation&, Start&)> arrange;
        std::string line;
    } cases[] = {
        {"no file named vorn", [](const Installation& i, Start&) { fs::remove(i.target()); },
         os_error_text(ENOENT)},
        {"a vorn that may not be executed",
         [](const Installation& i, Start&) { fs::permissions(i.target(), fs::perms::owner_read); },
         os_error_text(EACCES)},
        {"a directory named vorn",
         [](const Installation& i, Start&) {
             // The file has to go first, since a directory cannot be created where a file of that
             // name exists.
             fs::remove(i.target());
             fs::create_directory(i.target());
         },
         os_error_text(EACCES)},
        {"a launcher that is itself named vorn",
         [](const Installation& i, Start& start) {
             fs::remove(i.target());
             fs::rename(i.launcher(), i.target());
             // The Start still names the path from before the rename, where there is no longer a
             // file, so qemu has to be given the new one. The vorn beside the launcher is then the
             // launcher itself.
             start.arguments[1] = i.target().string();
         },
         failure_text("target is the launcher itself")},
    };
    for (const auto& row : cases) {
        Aarch64Installation installation;
        Start start = emulated(installation.launcher(), {"an argument"});
        row.arrange(installation, start);
        const Traced traced = trace(start, {"-e", "trace=write"});
        EXPECT_EQ(traced.end.exit_status, 126) << row.description;
        // The line is checked twice: here as the launcher wrote it, from the trace, and next as
        // the reader of standard error received it.
        EXPECT_EQ(concatenated(stderr_writes(traced.calls)), row.line) << row.description;
        EXPECT_EQ(traced.end.standard_error, row.line) << row.description;
        EXPECT_FALSE(installation.target_ran()) << row.description;
    }
}

TEST(Aarch64, StandardErrorOnDevFullEndsWith101AndABrokenPipeBySigpipe) {
    Aarch64Installation installation;
    // Without a target the launch must fail, and so has a line to write to the full device.
    fs::remove(installation.target());
    Start start = emulated(installation.launcher());
    start.standard_error = StandardError::dev_full;
    const Traced traced = trace(start, {"-e", "trace=write"});
    EXPECT_EQ(traced.end.exit_status, 101);
    const std::vector<std::string> attempted = stderr_writes(traced.calls);
    // The first element is read next, so an empty list has to end the test here.
    ASSERT_FALSE(attempted.empty());
    EXPECT_TRUE(attempted[0].starts_with("vorn-cli: failed to launch ")) << attempted[0];
    // The trace shows what each write attempted, even when it failed, so the second message can be
    // read although the device took nothing. The line feed before it shows that it begins a line
    // of its own.
    EXPECT_NE(
        concatenated(attempted).find("\nfailed printing to stderr: No space left on device (os "
                                     "error 28)\n"),
        std::string::npos);

    start.standard_error = StandardError::pipe_without_reader;
    // The execve that finds no target comes after the launcher has set SIGPIPE back to its
    // default, so writing the failure line to a pipe without a reader kills the process.
    EXPECT_EQ(run(start).signal, SIGPIPE);
}

// strace sees the emulator's host calls. The launcher's execve, write and ppoll are each one
// host call of the same name, so faults can be injected into them. strace counts calls from
// the first after the execve that starts qemu.
TEST(Aarch64, FaultsInjectedIntoTheHostCallsEndAsIntended) {
    // `injection` is an expression for strace's inject option, where when=1 fails the first such
    // call and lets later ones through. An empty `standard_error` means that the text is not
    // compared, not that it must be empty.
    const struct {
        const char* injection;
        int status;
        bool target_runs;
        std::string standard_error;
    } cases[] = {
        {"execve:error=EACCES:when=1", 126, false, os_error_text(EACCES)},
        {"execve:error=E2BIG:when=1", 126, false, os_error_text(E2BIG)},
        {"ppoll:error=EINTR:when=1", 0, true, ""},
        {"write:error=EINTR:when=1", 126, false, os_error_text(ENOENT)},
        {"write:error=EIO:when=1", 101, false, ""},
    };
    for (const auto& row : cases) {
        Aarch64Installation installation;
        // A launch that succeeds writes nothing, so the write faults need a missing target to give
        // them a failure line to hit. After EINTR the write is made again, and the whole ENOENT
        // line still arrives.
        if (std::string(row.injection).starts_with("write")) {
            fs::remove(installation.target());
        }
        const Traced traced = trace(emulated(installation.launcher()),
                                    {"-e", std::string("inject=") + row.injection});
        EXPECT_EQ(traced.end.exit_status, row.status) << row.injection;
        EXPECT_EQ(traced.end.signal, 0) << row.injection;
        EXPECT_EQ(installation.target_ran(), row.target_runs) << row.injection;
        if (!row.standard_error.empty()) {
            EXPECT_EQ(traced.end.standard_error, row.standard_error) << row.injection;
        }
    }
}

TEST(Aarch64, FaultsInCallsTheEmulatorAnswersItself) {
    GTEST_SKIP() << "the launcher's readlinkat of /proc/self/exe and its rt_sigaction calls are "
                    "answered inside qemu-aarch64-static without a host call of their own, so "
                    "strace cannot inject faults into them; the native fault tests cover them";
}

TEST(Aarch64, WithoutDevNullARepairEndsBySigabrt) {
    if (!mount_namespaces_available()) {
        GTEST_SKIP() << "no mount namespace here: unsharing needs CAP_SYS_ADMIN";
    }
    Aarch64Installation installation;
    Start start = emulated(installation.launcher());
    start.prepare = without_dev;
    // /dev/null is needed just for a repair, so one standard descriptor is closed to force it.
    start.closed_descriptors = {0};
    const End end = run(start);
    EXPECT_EQ(end.signal, SIGABRT) << end.standard_error;
    EXPECT_FALSE(installation.target_ran());
}

TEST(Aarch64, WithoutProcTheFailureLineSaysSo) {
    if (!mount_namespaces_available()) {
        GTEST_SKIP() << "no mount namespace here: unsharing needs CAP_SYS_ADMIN";
    }
    Aarch64Installation installation;
    // A target that needs no /proc to run, unlike the probe.
    fs::copy_file("/bin/true", installation.target(), fs::copy_options::overwrite_existing);
    Start start = emulated(installation.launcher());
    start.prepare = without_proc;
    const End end = run(start);
    // Status 0 with nothing on standard error is /bin/true having run, so the launcher did find
    // its own path. Any other outcome has to be the exact failure below.
    if (end.exit_status == 0 && end.standard_error.empty()) {
        GTEST_SKIP() << "qemu-aarch64-static answers /proc/self/exe itself, without /proc, so "
                        "the launcher under it always finds its own file; the native tests "
                        "check the failure line";
    }
    EXPECT_EQ(end.exit_status, 126);
    EXPECT_EQ(end.standard_error, failure_text("no /proc/self/exe available. Is /proc mounted?"));
}

// The system calls in the order qemu -strace logs them, by name.
std::vector<std::string> emulated_calls(const fs::path& log) {
    std::vector<std::string> names;
    std::ifstream in(log);
    // "1234 name(arguments) = result", or "1234 Unknown syscall 293".
    for (std::string line; std::getline(in, line);) {
        // With no space in the line, find gives npos and the sum wraps to 0; a leading space gives
        // 1. The test for name > 1 below turns both away. In "1234 execve(...)" the space is at 4,
        // so the name starts at 5 and the parenthesis at 11 leaves 6 characters, "execve".
        const std::size_t name = line.find(' ') + 1;
        const std::size_t open = line.find('(', name);
        // The match must be at the name itself, not later in the line. The text is kept with its
        // number, so a call that qemu cannot name still shows up as a difference from the expected
        // list.
        if (line.find("Unknown syscall", name) == name) {
            names.push_back(line.substr(name));
        } else if (name > 1 && open != std::string::npos) {
            names.push_back(line.substr(name, open - name));
        }
    }
    return names;
}

TEST(Aarch64, ALaunchMakesTheRoadsFiveCallsAndNothingElse) {
    const std::vector<std::string> road = {"ppoll", "rt_sigaction", "readlinkat", "rt_sigaction",
                                           "execve"};
    Aarch64Installation installation;
    const fs::path log = installation.directory() / "strace.log";
    Start start = emulated(installation.launcher(), {"x"});
    // -D sends the log to a file, which keeps it out of the launcher's standard error. The log
    // ends with the execve, because the native target then replaces qemu and its calls are not
    // logged.
    start.arguments.insert(start.arguments.begin() + 1, {"-strace", "-D", log.string()});
    const End end = run(start);
    ASSERT_EQ(end.exit_status, 0) << end.standard_error;
    // The launch runs before the C library starts: its five calls are all there is.
    EXPECT_EQ(emulated_calls(log), road);
}

TEST(Aarch64, PackagesCarryTheArchitectureInTheirNamesAndFields) {
    // Used for its temporary directory; nothing is launched from it.
    Installation scratch;
    const Packages packages =
        make_packages(AARCH64_BUILD_DIRECTORY, scratch.directory() / "packages");
    const std::string version = PROJECT_VERSION_TEXT;
    // The whole set is compared, so a package too many fails as well as one missing. The Debian
    // packages call the architecture arm64, the archive and the RPM aarch64.
    EXPECT_EQ(packages.names,
              (std::set<std::string>{"vorn-cli-" + version + "-linux-aarch64.tar.gz",
                                     "vorn-cli_" + version + "_arm64.deb",
                                     "vorn-cli-dbgsym_" + version + "_arm64.ddeb",
                                     "vorn-cli-" + version + "-1.aarch64.rpm"}));
    // The paths go into command lines below, where an empty one would make the tools' output
    // meaningless.
    ASSERT_FALSE(packages.debian.empty());
    ASSERT_FALSE(packages.rpm.empty());
    EXPECT_EQ(debian_field(packages.debian, "Architecture"), "arm64");
    // A static launcher needs no library package, so the field has to be empty.
    EXPECT_EQ(debian_field(packages.debian, "Depends"), "");
    const std::string rpm = shell_word(RPM_PATH) + " ";
    const std::string file = " " + shell_word(packages.rpm.string());
    // The line feeds on both sides make the match a whole line, so a longer value that begins with
    // aarch64 would not pass.
    EXPECT_NE(output_of(rpm + "-qip" + file).find("\nArchitecture: aarch64\n"), std::string::npos);
    EXPECT_EQ(output_of(rpm + "-qlp" + file),
              "/usr/bin/vorn-cli\n/usr/share/licenses/vorn-cli\n"
              "/usr/share/licenses/vorn-cli/LICENSE\n/usr/share/man/man1/vorn-cli.1.gz\n");
    // The debug file is found by the build-id of the aarch64 launcher.
    const std::string id = build_id(AARCH64_LAUNCHER_PATH);
    EXPECT_EQ(debian_files(packages.debug_symbols),
              (std::set<std::string>{debug_file_by_build_id(".", id).string(),
                                     "./usr/share/doc/vorn-cli-dbgsym"}));
    for (const fs::path& package : {packages.debian, packages.debug_symbols}) {
        const std::string report = output_of(shell_word(LINTIAN_PATH) + " --pedantic " +
                                             shell_word(package.string()) + " 2>&1");
        std::istringstream lines(report);
        for (std::string line; std::getline(lines, line);) {
            // Lintian marks errors with E: and warnings with W:. Its other remarks, such as the
            // pedantic ones, do not fail the test.
            EXPECT_FALSE(line.starts_with("E: ") || line.starts_with("W: ")) << line;
        }
    }
}

}  // namespace
}  // namespace vorn::testing
