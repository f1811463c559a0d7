// The launcher of every other architecture under user-mode emulation (qemu-ARCH-static), with the
// native probe as its target: qemu runs the launcher, and hands its execve of the native probe to
// the kernel. One table of architectures (cmake/Architectures.cmake) drives every test here; the
// 32-bit and big-endian ones must behave exactly as the 64-bit little-endian ones.
//
// What qemu does of its own, found by tracing it: it opens the launcher's file on the lowest
// free descriptor (descriptor 0 when standard input is closed) and closes it again before the
// launcher's first instruction, so the launcher starts with the descriptors it was given. It
// answers the launcher's readlink of /proc/self/exe itself, from the path it was given to run,
// even without /proc mounted, and its rt_sigaction calls without a host call of the same kind:
// faults in those are the native fault tests' (Faults.EachEndsAsIntended), and the line without
// /proc the native FailureLine.SaysWhenProcIsNotMounted's. It catches every signal whose default
// action ends the process at its own start, so that such a signal inherited as ignored does not
// reach the launcher (the native Launch.SignalMaskAndIgnoredSignalsPassButSigpipeIsReset covers
// those); the SIGPIPE that the launcher itself ignores does reach the host, and with it the
// target, unless the launcher sets it back before its execve.
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <algorithm>

#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "emulated_architectures.hpp"
#include "hardening_check.hpp"
#include "harness.hpp"
#include "packages.hpp"
#include "road_calls.hpp"
#include "stack_trace_frames.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// Copies an executable file, keeping it executable.
void copy_executable(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all);
}

// An installation whose launcher is the emulated architecture's, with the native probe as vorn.
struct EmulatedInstallation : Installation {
    explicit EmulatedInstallation(const EmulatedArchitecture& architecture) {
        copy_executable(architecture.launcher(), launcher());
    }
};

class Emulated : public ::testing::TestWithParam<EmulatedArchitecture> {
  protected:
    void SetUp() override {
        if (*architecture().missing != '\0') {
            const std::string why = std::string(architecture().missing) + ", so the " +
                                    architecture().name + " launcher is neither built nor tested";
            // A row that this Debian release cannot build is the build's to skip, as a missing
            // tool is not.
            if (architecture().not_in_release) {
                SKIP_IN_THIS_BUILD() << why;
            }
            GTEST_SKIP() << why;
        }
    }

    const EmulatedArchitecture& architecture() const { return GetParam(); }

    // The program at `path` under the emulator, started as qemu would be from a shell.
    Start emulated(const fs::path& path, std::vector<std::string> forwarded = {}) const {
        Start start;
        start.program = architecture().qemu;
        start.arguments = {fs::path(architecture().qemu).filename().string(), path.string()};
        start.arguments.insert(start.arguments.end(), forwarded.begin(), forwarded.end());
        return start;
    }

    // The same, with qemu's options before the program.
    Start emulated_with(std::vector<std::string> options, const fs::path& path,
                        std::vector<std::string> forwarded = {}) const {
        Start start = emulated(path, std::move(forwarded));
        start.arguments.insert(start.arguments.begin() + 1, options.begin(), options.end());
        return start;
    }
};

INSTANTIATE_TEST_SUITE_P(, Emulated, ::testing::ValuesIn(EMULATED_ARCHITECTURES),
                         [](const ::testing::TestParamInfo<EmulatedArchitecture>& info) {
                             return std::string(info.param.name);
                         });

// The ELF identification of a file: class, byte order and machine, read in the file's own order.
struct ElfIdentity {
    unsigned char elf_class = 0;
    unsigned char byte_order = 0;
    unsigned machine = 0;
    unsigned type = 0;
    bool operator==(const ElfIdentity&) const = default;
};

unsigned half_word(const std::string& bytes, std::size_t at, unsigned char byte_order) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes.at(at + i)); };
    return byte_order == ELFDATA2MSB ? byte(0) << 8 | byte(1) : byte(1) << 8 | byte(0);
}

ElfIdentity elf_identity(const fs::path& file) {
    const std::string bytes = read_file(file);
    EXPECT_TRUE(
        bytes.starts_with("\x7f"
                          "ELF"))
        << file;
    if (bytes.size() < 20) {
        return {};
    }
    const auto byte_order = static_cast<unsigned char>(bytes[EI_DATA]);
    return {static_cast<unsigned char>(bytes[EI_CLASS]), byte_order,
            half_word(bytes, 18, byte_order), half_word(bytes, 16, byte_order)};
}

TEST_P(Emulated, TheLauncherIsAStaticExecutableForItsMachineWithABuildId) {
    // The C library that the cross compiler links against tells the machine: its start file is
    // of the same class, byte order and machine as every program of that architecture.
    const fs::path start_file = fs::path("/usr") / architecture().triplet / "lib/crt1.o";
    ElfIdentity expected = elf_identity(start_file);
    // A static PIE is a shared object to the ELF header, with no program interpreter.
    expected.type = architecture().pie ? ET_DYN : ET_EXEC;
    EXPECT_EQ(elf_identity(architecture().launcher()), expected) << start_file;
    const std::string program_headers =
        output_of(shell_word(READELF_PATH) + " -l " + shell_word(architecture().launcher()));
    EXPECT_EQ(program_headers.find("INTERP"), std::string::npos) << program_headers;
    EXPECT_EQ(build_id(architecture().launcher()).size(), 40u);
}

TEST_P(Emulated, ArgumentsThatFitTheLauncherButNotTheTargetEndInTheE2bigLine) {
    // The target's argument vector has its full path first; qemu is started here as "q" and the
    // launcher as "./c", which are shorter. The largest arguments with which qemu and the
    // launcher still start then do not fit the target.
    EmulatedInstallation installation(architecture());
    copy_executable(architecture().launcher(), installation.directory() / "c");
    Start start = emulated("./c");
    start.arguments[0] = "q";
    start.working_directory = installation.directory();
    const std::size_t fits = largest_arguments_that_fit(start);
    fs::remove(installation.directory() / "report");
    const End end = run(with_arguments_of_size(start, fits));
    EXPECT_EQ(end.exit_status, 126) << "arguments of " << fits << " bytes";
    EXPECT_EQ(end.standard_error, os_error_line(E2BIG));
    EXPECT_FALSE(installation.target_ran());
}

TEST_P(Emulated, ALongOwnPathGivesTheTargetPathBesideIt) {
    // Around the road's first buffer of 256 bytes and its doublings, up to the longest path
    // that execve takes (PATH_MAX with its NUL).
    // A long temporary directory leaves no room for the shortest rows: they are left out, and
    // the longest always run.
    std::vector<std::size_t> lengths_run;
    for (const std::size_t length : {100, 255, 256, 257, 511, 512, 1500, 2048, 4000, 4095}) {
        EmulatedInstallation installation(architecture());
        const fs::path launcher = launcher_path_of_length(installation.directory(), length);
        if (launcher.empty()) {
            continue;
        }
        lengths_run.push_back(length);
        const fs::path directory = launcher.parent_path();
        ASSERT_EQ(launcher.string().size(), length);
        copy_executable(architecture().launcher(), launcher);
        copy_executable(PROBE_PATH, directory / "vorn");
        const End end = run(emulated(launcher, {"x"}));
        ASSERT_EQ(end.exit_status, 0) << "an own path of " << length << ": " << end.standard_error;
        // The probe reports beside itself; read as the installation's own report.
        fs::rename(directory / "report", installation.directory() / "report");
        EXPECT_EQ(installation.report().arguments,
                  (std::vector<std::string>{(directory / "vorn").string(), "x"}))
            << "an own path of " << length;
    }
    EXPECT_TRUE(std::find(lengths_run.begin(), lengths_run.end(), 4095) != lengths_run.end())
        << "no own path of PATH_MAX was tried";
}

TEST_P(Emulated, TheTargetGetsSigpipeAtItsDefaultActionAndOtherIgnoredSignalsAsTheyCame) {
    // SIGURG and SIGWINCH, whose default is to be ignored, are the signals that qemu leaves as
    // the launcher inherited them.
    for (bool sigpipe_ignored : {false, true}) {
        EmulatedInstallation installation(architecture());
        Start start = emulated(installation.launcher());
        start.ignored_signals = {SIGURG, SIGWINCH};
        if (sigpipe_ignored) {
            start.ignored_signals.push_back(SIGPIPE);
        }
        ASSERT_EQ(run(start).exit_status, 0);
        EXPECT_EQ(installation.report().ignored_signals, signal_bit(SIGURG) | signal_bit(SIGWINCH))
            << "SIGPIPE inherited " << (sigpipe_ignored ? "ignored" : "at its default");
    }
}

TEST_P(Emulated, TheBinaryCheckOfARefusedFileReadsBytes) {
    // The kernel refuses each of these with ENOEXEC; the launcher then reads the first bytes
    // itself: the ELF magic or a NUL before the first line feed marks a binary, anything else is
    // a script for /bin/sh.
    const std::string script = "echo ran \"$1\" >\"${0%/*}/report\"\n";
    const struct {
        const char* description;
        std::string bytes;
        bool binary;
    } cases[] = {
        {"a binary for another machine", probe_for_another_machine(), true},
        {"a binary cut short in its header", probe_cut_to(40), true},
        // The ELF magic alone marks a binary, with no NUL to give it away.
        {"the ELF magic alone",
         "\x7f"
         "ELF",
         true},
        {"the ELF magic, a line feed and a command",
         "\x7f"
         "ELF\n" +
             script,
         true},
        {"a NUL before the first line feed", std::string("ab\0cd\n", 6) + script, true},
        {"a script without an interpreter line", script, false},
        {"a NUL after the first line feed", script + std::string("\0", 1), false},
    };
    for (const auto& row : cases) {
        EmulatedInstallation installation(architecture());
        write_executable(installation.target(), row.bytes);
        const End end = run(emulated(installation.launcher(), {"a"}));
        if (row.binary) {
            EXPECT_EQ(end.exit_status, 126) << row.description;
            EXPECT_EQ(end.standard_error, os_error_line(ENOEXEC)) << row.description;
            EXPECT_FALSE(fs::exists(installation.directory() / "report")) << row.description;
        } else {
            EXPECT_EQ(end.exit_status, 0) << row.description << ": " << end.standard_error;
            EXPECT_EQ(read_file(installation.directory() / "report"), "ran a\n") << row.description;
        }
    }
}

TEST_P(Emulated, StandardErrorOnDevFullEndsWith101AndABrokenPipeBySigpipe) {
    EmulatedInstallation installation(architecture());
    fs::remove(installation.target());
    Start start = emulated(installation.launcher());
    start.standard_error = StandardError::dev_full;
    const Traced traced = trace(start, {"-e", "trace=write"});
    EXPECT_EQ(traced.end.exit_status, 101);
    const std::vector<std::string> attempted = stderr_writes(traced.calls);
    ASSERT_EQ(attempted.size(), 2u) << ::testing::PrintToString(attempted);
    EXPECT_EQ(attempted[0], NO_TARGET);
    const std::optional<Diagnostic> diagnostic = parse_diagnostic(attempted[1]);
    ASSERT_TRUE(diagnostic) << attempted[1];
    EXPECT_EQ(diagnostic->message, PRINTING_FAILED + os_error_text(ENOSPC));
    EXPECT_TRUE(names_a_call_to_fail(*diagnostic)) << diagnostic->file << ":" << diagnostic->line;

    start.standard_error = StandardError::pipe_without_reader;
    EXPECT_EQ(run(start).signal, SIGPIPE);
}

TEST_P(Emulated, BeforeTheHandOverABrokenPipeEndsWith101NotBySigpipe) {
    // The road ignores SIGPIPE from its start to the hand-over, through the kernel's struct
    // sigaction of the architecture: a failure before the hand-over, such as a launcher that is
    // itself named vorn, meets a pipe without a reader as EPIPE and ends with 101.
    EmulatedInstallation installation(architecture());
    fs::remove(installation.target());
    fs::rename(installation.launcher(), installation.target());
    Start start = emulated(installation.target());
    start.standard_error = StandardError::pipe_without_reader;
    const End end = run(start);
    EXPECT_EQ(end.signal, 0) << "killed by signal " << end.signal;
    EXPECT_EQ(end.exit_status, 101);
}

// strace sees the emulator's host calls. The launcher's execve, write and poll are each one
// host call (the poll a ppoll), so faults can be injected into them. strace counts calls from
// the first after the execve that starts qemu.
TEST_P(Emulated, FaultsInjectedIntoTheHostCallsEndAsIntended) {
    const auto internal_failure = [](const std::string& message) {
        return [message](const std::string& text) {
            const std::optional<Diagnostic> diagnostic = parse_diagnostic(text);
            return diagnostic && diagnostic->message == message &&
                   names_a_call_to_fail(*diagnostic);
        };
    };
    const auto exactly = [](const std::string& expected) {
        return [expected](const std::string& text) { return text == expected; };
    };
    // The write faults meet the failure line of a launch without its target.
    const struct {
        const char* injection;
        std::vector<int> closed;
        int status;
        bool target_runs;
        std::function<bool(const std::string&)> standard_error;
    } cases[] = {
        {"execve:error=EACCES:when=1", {}, 126, false, exactly(os_error_line(EACCES))},
        {"execve:error=E2BIG:when=1", {}, 126, false, exactly(os_error_line(E2BIG))},
        // The probe that the kernel is made to refuse is a binary, not a script for the shell.
        {"execve:error=ENOEXEC:when=1", {}, 126, false, exactly(os_error_line(ENOEXEC))},
        // An interrupted poll is made again, and its answer repairs standard input.
        {"ppoll:error=EINTR:when=1", {0}, 0, true, exactly("")},
        {"write:error=EINTR:when=1", {}, 126, false, exactly(NO_TARGET)},
        // A short write, whose 10 bytes strace claims were written without writing them: the
        // rest follows.
        {"write:retval=10:when=1", {}, 126, false, exactly(NO_TARGET.substr(10))},
        {"write:error=EIO:when=1",
         {},
         101,
         false,
         internal_failure(PRINTING_FAILED + os_error_text(EIO))},
    };
    for (const auto& row : cases) {
        EmulatedInstallation installation(architecture());
        if (std::string(row.injection).starts_with("write")) {
            fs::remove(installation.target());
        }
        Start start = emulated(installation.launcher());
        start.closed_descriptors = row.closed;
        const Traced traced = trace(start, {"-e", std::string("inject=") + row.injection});
        EXPECT_EQ(traced.end.exit_status, row.status) << row.injection;
        EXPECT_EQ(traced.end.signal, 0) << row.injection;
        EXPECT_EQ(installation.target_ran(), row.target_runs) << row.injection;
        EXPECT_TRUE(row.standard_error(traced.end.standard_error))
            << row.injection << ": " << traced.end.standard_error;
        if (row.target_runs && installation.target_ran()) {
            const Report report = installation.report();
            for (int fd : row.closed) {
                EXPECT_TRUE(on_dev_null_read_write(report, fd))
                    << row.injection << ": descriptor " << fd << " not repaired";
            }
        }
        // The launcher's poll reaches the host as ppoll: one, and one more after an
        // interruption, which a fallback to fcntl would not make.
        const std::string injection = row.injection;
        EXPECT_EQ(calls_named(launcher_calls(traced), "ppoll").size(),
                  injection.starts_with("ppoll:error=EINTR") ? 2u : 1u)
            << row.injection;
    }
}

TEST_P(Emulated, WithoutDevNullARepairEndsBySigabrt) {
    if (!mount_namespaces_available()) {
        GTEST_SKIP() << "no mount namespace here: unsharing needs CAP_SYS_ADMIN";
    }
    EmulatedInstallation installation(architecture());
    Start start = emulated(installation.launcher());
    start.prepare = without_dev;
    start.closed_descriptors = {0};
    const End end = run(start);
    EXPECT_EQ(end.signal, SIGABRT) << end.standard_error;
    EXPECT_FALSE(installation.target_ran());
}

// The system calls in the order qemu -strace logs them, by name, with the names that differ
// between architectures for the same call made one: poll for ppoll, readlink for readlinkat.
std::vector<std::string> emulated_calls(const fs::path& log) {
    std::vector<std::string> names;
    std::ifstream in(log);
    // "1234 name(arguments) = result", or "1234 Unknown syscall 293".
    for (std::string line; std::getline(in, line);) {
        const std::size_t name = line.find(' ') + 1;
        const std::size_t open = line.find('(', name);
        std::string call;
        if (line.find("Unknown syscall", name) == name) {
            call = line.substr(name);
        } else if (name > 1 && open != std::string::npos) {
            call = line.substr(name, open - name);
        } else {
            continue;
        }
        if (call == "ppoll" || call == "ppoll_time64") {
            call = "poll";
        } else if (call == "readlinkat") {
            call = "readlink";
        }
        names.push_back(call);
    }
    return names;
}

TEST_P(Emulated, ALaunchMakesTheRoadsCallsAndNothingBeforeThemWhereItStartsEarly) {
    // With the early start, the launcher's first instruction is the road's: from the emulator's
    // start of the launcher to the target's execve, only the road's calls. An architecture
    // whose row of the table starts plainly makes the C library's start-up first, which is
    // what a program that does nothing makes before it exits.
    std::vector<std::string> expected;
    if (!architecture().early_start) {
        Installation scratch;
        const fs::path trivial_log = scratch.directory() / "trivial.log";
        ASSERT_EQ(run(emulated_with({"-strace", "-D", trivial_log.string()},
                                    architecture().start_up_reference))
                      .exit_status,
                  0);
        expected = emulated_calls(trivial_log);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(expected.back(), "exit_group");
        expected.pop_back();
    }
    expected.insert(expected.end(), ROAD_CALLS.begin(), ROAD_CALLS.end());

    EmulatedInstallation installation(architecture());
    const fs::path log = installation.directory() / "strace.log";
    const End end =
        run(emulated_with({"-strace", "-D", log.string()}, installation.launcher(), {"x"}));
    ASSERT_EQ(end.exit_status, 0) << end.standard_error;
    EXPECT_EQ(emulated_calls(log), expected)
        << (architecture().early_start ? "the early start" : "the plain start") << ": "
        << read_file(log);
}

// The .deb and .rpm of each architecture are the distributions' own cross builds; the archive
// is upstream's.
TEST_P(Emulated, TheArchiveCarriesTheMachineInItsName) {
    Installation scratch;
    const Packages packages =
        make_packages(architecture().build_directory, scratch.directory() / "packages");
    EXPECT_EQ(packages.names,
              std::set<std::string>{"vorn-cli-" PROJECT_VERSION_TEXT "-linux-" +
                                    std::string(architecture().machine) + ".tar.gz"});
}

// An internal failure's stack trace on each machine: the unwinder finds every frame from the
// trace back to main only where the launcher's code carries unwind tables (ARM's its own
// .ARM.exidx), and the machine's addr2line resolves each to its call.
TEST_P(Emulated, AnInternalFailuresStackTraceResolvesToTheCallsOnItsWay) {
    if (*architecture().addr2line == '\0') {
        GTEST_SKIP() << architecture().triplet << "-addr2line not found (on Debian and Ubuntu: "
                     << "apt-get install " << architecture().binutils
                     << "), so the frames cannot be resolved";
    }
    // The launcher file has to outlive the run, for addr2line to read it.
    EmulatedInstallation installation(architecture());
    fs::remove(installation.target());
    Start start = emulated(installation.launcher());
    start.environment = {"VORN_CLI_BACKTRACE=1"};
    const Traced traced = trace(start, {"-e", "inject=write:error=EIO:when=1"});
    ASSERT_EQ(traced.end.exit_status, 101) << traced.end.standard_error;
    const FramesResolved frames = resolve_frames(
        architecture().addr2line, installation.launcher().string(), traced.end.standard_error);
    EXPECT_EQ(frames.fault, "") << traced.end.standard_error;
    EXPECT_GE(frames.on_the_way, 3u) << traced.end.standard_error;
    EXPECT_TRUE(frames.reached_main) << traced.end.standard_error;
}

// hardening-check reads headers alone, which are the same on every machine: on a static PIE it
// finds what the native Hardening test does (hardening_test.cpp says what it cannot see), and
// elsewhere a normal executable, as the architecture table says, whose lack of a dynamic section
// leaves it no immediate binding to find.
TEST_P(Emulated, HardeningCheckFindsAStaticPieWhereTheTableSaysAndReadOnlyRelocations) {
    SKIP_WITHOUT(HARDENING_CHECK);
    const bool pie = architecture().pie;
    const std::string report =
        output_of(hardening_check_command() + (pie ? "" : "--nopie --nobindnow ") +
                  shell_word(architecture().launcher()) + " 2>/dev/null");
    ASSERT_NE(report.find("Position Independent Executable: "), std::string::npos) << report;
    const bool normal_executable =
        report.find("Position Independent Executable: no, normal executable") != std::string::npos;
    EXPECT_EQ(normal_executable, !pie) << report;
    EXPECT_NE(report.find("Read-only relocations: yes"), std::string::npos) << report;
    if (pie) {
        EXPECT_NE(report.find("Immediate binding: yes"), std::string::npos) << report;
    }
}

}  // namespace
}  // namespace vorn::testing
