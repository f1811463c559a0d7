// A target the kernel refuses with ENOEXEC: a binary is reported as such, anything else runs
// through /bin/sh as a script without an interpreter line, as in every shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;
using namespace std::string_literals;

// The launcher looks at no more than this many bytes of the target.
constexpr std::size_t BYTES_LOOKED_AT = 80;

struct Binary {
    const char* description;
    std::string bytes;
};

TEST(ExecFormat, ABinaryTheKernelRefusesEndsWithTheEnoexecLine) {
    if (elf_handler_registered()) {
        GTEST_SKIP() << "a binfmt_misc handler for ELF files is registered here, so the kernel "
                        "runs binaries for other machines instead of refusing them";
    }
    const Binary cases[] = {
        {"a binary for another machine", probe_for_another_machine()},
        {"a binary cut short in its header", probe_cut_to(40)},
    };
    for (const Binary& row : cases) {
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
    }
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
    };
    for (const Script& row : cases) {
        Installation installation;
        write_executable(installation.target(), row.bytes);
        const End end = run(launch(installation, {"a b"}));
        EXPECT_EQ(end.exit_status, 0) << row.description;
        EXPECT_EQ(end.standard_error, "") << row.description;
        if (row.report.empty()) {
            continue;  // an empty script does nothing, successfully
        }
        std::ifstream report(installation.directory() / "report");
        std::string line;
        std::getline(report, line);
        // The descriptors the shell found open above 2 come last: none may be left over from the
        // launcher's look at the file.
        EXPECT_EQ(line, installation.target().string() + row.report) << row.description;
    }
}

}  // namespace
}  // namespace vorn::testing
