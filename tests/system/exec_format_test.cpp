// A target the kernel refuses with ENOEXEC: a binary is reported as such, anything else runs
// through /bin/sh as a script without an interpreter line, as in every shell.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// The launcher looks at no more than this many bytes of the target.
constexpr std::size_t BYTES_LOOKED_AT = 80;

constexpr std::string_view ELF_MAGIC =
    "\x7f"
    "ELF";

struct Binary {
    const char* description;
    std::string bytes;
};

// The binaries of the table below: for another machine, cut short, and every start of the
// ELF header too short to hold its first NUL, which could pass for a line of text.
std::vector<Binary> refused_binaries() {
    std::vector<Binary> binaries = {
        {"a binary for another machine", probe_for_another_machine()},
        {"a binary cut short in its header", probe_cut_to(40)},
        // The shell would run what follows the line feed as a command.
        {"the ELF magic, a line feed and a command",
         "\x7f"
         "ELF\ntouch \"${0%/*}/report\"\n"},
        // The last byte the launcher looks at.
        {"a NUL at the last byte looked at, then a line feed",
         std::string(BYTES_LOOKED_AT - 1, 'x') + '\0' + "\ntouch \"${0%/*}/report\"\n"},
    };
    const std::size_t first_nul = probe_cut_to(BYTES_LOOKED_AT).find('\0');
    for (std::size_t size = 1; size <= first_nul && size < BYTES_LOOKED_AT; ++size) {
        binaries.push_back({"", probe_cut_to(size)});
    }
    return binaries;
}

TEST(ExecFormat, ABinaryTheKernelRefusesEndsWithTheEnoexecLine) {
    // e_ident holds the magic, then class, data, version and ABI bytes: a NUL comes soon.
    ASSERT_LT(probe_cut_to(BYTES_LOOKED_AT).find('\0'), 16u);
    std::vector<Binary> cases = refused_binaries();
    std::vector<std::string> descriptions;
    for (const Binary& row : cases) {
        descriptions.push_back(*row.description != '\0'
                                   ? row.description
                                   : "the ELF header cut to " + std::to_string(row.bytes.size()) +
                                         " bytes");
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Binary row = cases[i];
        row.description = descriptions[i].c_str();
        Installation installation;
        write_executable(installation.target(), row.bytes);
        const Traced traced =
            trace(launch(installation, {"a"}), {"-e", "trace=execve,openat,read,close,write"});
        EXPECT_EQ(traced.end.exit_status, 126) << row.description;
        EXPECT_EQ(traced.end.standard_error, os_error_line(ENOEXEC)) << row.description;
        EXPECT_EQ(stderr_writes(traced.calls), std::vector{os_error_line(ENOEXEC)})
            << row.description;
        // One refused execve of the target and no shell.
        const std::vector<Call> execs = calls_named(traced.calls, "execve");
        ASSERT_EQ(execs.size(), 2u) << row.description;
        EXPECT_TRUE(unescape(execs[1].arguments).starts_with("\"" + installation.target().string()))
            << row.description << ": " << unescape(execs[1].arguments);
        EXPECT_TRUE(execs[1].result.starts_with("-1 ENOEXEC")) << execs[1].result;
        // After the refusal, the look at the file: opened for reading, close-on-exec, a few
        // bytes read, closed.
        const std::vector<Call> calls = launcher_calls(traced);
        const std::string opened = "\"" + installation.target().string() + "\", O_RDONLY|O_CLOEXEC";
        const auto open = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
            return call.name == "openat" &&
                   unescape(call.arguments).find(opened) != std::string::npos;
        });
        ASSERT_NE(open, calls.end()) << row.description << ": no open of the target";
        const std::string fd = open->result;
        bool closed = false;
        for (auto call = open + 1; call != calls.end(); ++call) {
            if (call->name == "read" && call->arguments.starts_with(fd + ", ")) {
                const std::string size = call->arguments.substr(call->arguments.rfind(", ") + 2);
                EXPECT_LE(std::stoul(size), BYTES_LOOKED_AT) << row.description;
            }
            closed = closed || (call->name == "close" && call->arguments == fd);
        }
        EXPECT_TRUE(closed) << row.description << ": descriptor " << fd << " left open";
        EXPECT_FALSE(installation.target_ran()) << row.description;
    }
}

// For Start::prepare: the process and what it executes lose the capabilities that let root
// read any file, so that a file of mode 0111 may be executed, not read, by its owner too. A user
// without them has nothing to lose.
void without_reading_unreadable_files() {
    if (geteuid() != 0) {
        return;
    }
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) {
            _exit(125);
        }
    }
}

TEST(ExecFormat, ARefusedFileTheUserMayNotReadEndsWithTheEnoexecLine) {
    // The shell could not read it either; the kernel's refusal is the answer, not the failed
    // look at the file.
    const Binary cases[] = {
        {"a binary for another machine", probe_for_another_machine()},
        {"a script without an interpreter line", "touch \"${0%/*}/report\"\n"},
    };
    for (const Binary& row : cases) {
        Installation installation;
        write_executable(installation.target(), row.bytes);
        fs::permissions(installation.target(),
                        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec);
        Start start = launch(installation, {"a"});
        start.prepare = without_reading_unreadable_files;
        const End end = run(start);
        ASSERT_NE(end.exit_status, 125) << "the capabilities could not be dropped";
        EXPECT_EQ(end.exit_status, 126) << row.description;
        EXPECT_EQ(end.standard_error, os_error_line(ENOEXEC)) << row.description;
        EXPECT_FALSE(installation.target_ran()) << row.description;
    }
}

TEST(ExecFormat, AShellThatCannotBeExecutedGivesItsOwnError) {
    Installation installation;
    write_executable(installation.target(), "touch \"${0%/*}/report\"\n");
    const fs::path not_executable = installation.directory() / "not-executable";
    std::ofstream(not_executable) << "exit 0\n";
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    // /bin/sh, in a mount namespace of the launcher's own, is a file that may not be executed.
    const std::function<void()> replace_the_shell = [shell = not_executable.string()] {
        in_private_mounts(
            [&] { return mount(shell.c_str(), "/bin/sh", nullptr, MS_BIND, nullptr) == 0; });
    };
    if (!prepares_here(replace_the_shell)) {
        GTEST_SKIP() << "/bin/sh cannot be replaced here: neither a mount namespace nor a user "
                        "namespace can be made";
    }
    Start start = launch(installation);
    start.prepare = replace_the_shell;
    const End end = run(start);
    ASSERT_NE(end.exit_status, 125) << "/bin/sh could not be replaced";
    EXPECT_EQ(end.exit_status, 126);
    EXPECT_EQ(end.standard_error, os_error_line(EACCES));
    EXPECT_FALSE(installation.target_ran());
}

std::string first_line(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

struct Script {
    const char* description;
    std::string bytes;
    std::string report;  // what the script writes to "report": "$0|$1" and more
};

// A script line that reports "$0|$1|" and the descriptors above 2 it was started with.
const std::string REPORTING =
    "fds=; for fd in 3 4 5 6 7 8 9; do [ -e /proc/$$/fd/$fd ] && fds=\"$fds $fd\"; done; "
    "echo \"$0|$1|$fds\" >\"${0%/*}/report\"";

TEST(ExecFormat, AFileThatIsNoBinaryRunsThroughTheShell) {
    const std::string SHORT = "echo \"$0|$1\" >\"${0%/*}/report\"";
    ASSERT_LT(SHORT.size(), BYTES_LOOKED_AT);
    ASSERT_GT(REPORTING.size(), BYTES_LOOKED_AT);
    const Script cases[] = {
        {"an empty file", "", ""},
        {"a script shorter than the bytes looked at, without a line feed", SHORT, "|a b"},
        {"a script with binary data after its first line", SHORT + "\nexit 0\n\0\177ELF\0"s,
         "|a b"},
        {"a first line with a NUL beyond the bytes looked at",
         REPORTING + " #" + std::string(1, '\0') + "\n", "|a b|"},
        {"a script of many lines", REPORTING + "\nexit 0\n", "|a b|"},
        // The first byte past those the launcher looks at.
        {"a NUL just after the bytes looked at, then a line feed",
         SHORT + " #" + std::string(BYTES_LOOKED_AT - SHORT.size() - 2, 'x') + '\0' + "\n", "|a b"},
    };
    std::vector<Script> rows(std::begin(cases), std::end(cases));
    // Files that begin like the ELF magic but for one byte are no binary: the shell runs the
    // first line as a command it cannot find, quietly, then the rest.
    std::vector<std::string> near_misses;
    for (std::size_t at = 0; at < ELF_MAGIC.size(); ++at) {
        std::string bytes(ELF_MAGIC);
        bytes[at] = static_cast<char>(bytes[at] + 1);
        near_misses.push_back("the ELF magic with byte " + std::to_string(at) + " off by one");
        rows.push_back({"", bytes + " 2>/dev/null\n" + SHORT + "\n", "|a b"});
    }
    for (std::size_t i = 0; i < near_misses.size(); ++i) {
        rows[std::size(cases) + i].description = near_misses[i].c_str();
    }
    for (const Script& row : rows) {
        Installation installation;
        write_executable(installation.target(), row.bytes);
        const End end = run(launch(installation, {"a b"}));
        EXPECT_EQ(end.exit_status, 0) << row.description;
        EXPECT_EQ(end.standard_error, "") << row.description;
        if (row.report.empty()) {
            continue;  // an empty script does nothing, successfully
        }
        const std::string line = first_line(installation.directory() / "report");
        EXPECT_TRUE(line.starts_with(installation.target().string() + row.report))
            << row.description << ": " << line;
        // The descriptors the shell found open above 2 come last: none may be left over from the
        // launcher's look at the file. The shell run directly with the same arguments finds
        // those that are the shell's own, such as a preloaded library's (libfaketime's 3).
        fs::remove(installation.directory() / "report");
        Start direct;
        direct.program = "/bin/sh";
        direct.arguments = {"/bin/sh", installation.target().string(), "a b"};
        ASSERT_EQ(run(direct).exit_status, 0) << row.description;
        EXPECT_EQ(line, first_line(installation.directory() / "report")) << row.description;
    }
}

}  // namespace
}  // namespace vorn::testing
