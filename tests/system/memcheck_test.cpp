// The failure paths under valgrind's memcheck: no read of undefined memory, no invalid access,
// nothing lost. memcheck follows the heap only through a shared C library, so it checks the
// same sources linked dynamically.
#include <gtest/gtest.h>
#include <sys/syscall.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

constexpr int MEMCHECK_FOUND_ERRORS = 99;

TEST(Memcheck, EveryFailurePathIsClean) {
    if (LAUNCHER_SANITIZED) {
        SKIP_IN_THIS_BUILD() << "valgrind cannot run a program built with the sanitizers";
    }
    // The failure line's one write refused, so that the diagnostic and a stack trace follow.
    const std::function<void()> line_refused =
        refusing({{SYS_write, EIO, 2, static_cast<unsigned>(os_error_line(ENOENT).size())}});
    // What standard error must show, whole: the failure line, or nothing where standard error
    // takes no write. A stack trace's frames depend on the build, so that row must show what the
    // same launcher shows without memcheck, a diagnostic and then the frames.
    const std::string no_target = os_error_line(ENOENT);
    const std::string as_without_memcheck = "as without memcheck";
    const struct {
        const char* description;
        std::string subdirectory;  // where the launcher lies below the installation
        StandardError standard_error;
        std::vector<std::string> environment;
        int status;
        std::string shown;
        std::optional<std::string> target = std::nullopt;  // none when unset
        std::function<void()> prepare = nullptr;
    } cases[] = {
        {"no target", "", StandardError::captured, {}, 126, no_target},
        {"a path that outgrows the first buffer",
         std::string(200, 'd') + "/" + std::string(200, 'e'),
         StandardError::captured,
         {},
         126,
         no_target},
        {"standard error refusing every write", "", StandardError::dev_full, {}, 101, ""},
        {"a stack trace wanted after a refused diagnostic",
         "",
         StandardError::dev_full,
         {"VORN_CLI_BACKTRACE=1"},
         101,
         ""},
        {"a stack trace on the way out",
         "",
         StandardError::captured,
         {"VORN_CLI_BACKTRACE=1"},
         101,
         as_without_memcheck,
         std::nullopt,
         line_refused},
        {"standard error open only for reading", "", StandardError::read_only, {}, 126, ""},
        // Valgrind refuses this one itself and goes on; a binary for another machine, which
        // only the kernel refuses, it cannot survive.
        {"a binary cut short",
         "",
         StandardError::captured,
         {},
         126,
         os_error_line(ENOEXEC),
         probe_cut_to(40)},
    };
    for (const auto& row : cases) {
        Installation installation;
        fs::remove(installation.target());
        const fs::path directory = installation.directory() / row.subdirectory;
        fs::create_directories(directory);
        // Without its debug information: memcheck needs only the symbols to name where it
        // finds a fault, and valgrind's reader of debug information gives up on some
        // compilers' (clang 14's DWARF 5).
        const fs::path launcher = directory / "vorn-cli";
        output_of(shell_word(OBJCOPY_PATH) + " --strip-debug " + shell_word(DYNAMIC_LAUNCHER_PATH) +
                  " " + shell_word(launcher.string()));
        if (row.target) {
            write_executable(directory / "vorn", *row.target);
        }
        const fs::path log = installation.directory() / "memcheck.log";
        Start start;
        start.program = VALGRIND_PATH;
        start.arguments = {"valgrind",
                           "--tool=memcheck",
                           "--error-exitcode=" + std::to_string(MEMCHECK_FOUND_ERRORS),
                           "--leak-check=full",
                           "--errors-for-leak-kinds=definite,indirect",
                           "--log-file=" + log.string(),
                           launcher.string()};
        start.standard_error = row.standard_error;
        start.environment = row.environment;
        start.prepare = row.prepare;
        std::string shown = row.shown;
        if (shown == as_without_memcheck) {
            Start plain = start;
            plain.program = launcher;
            plain.arguments = {"vorn-cli"};
            shown = run(plain).standard_error;
            const std::size_t trace_at = shown.find("stack trace:\n  #0 ");
            ASSERT_NE(trace_at, std::string::npos) << row.description << "\n" << shown;
            ASSERT_TRUE(parse_diagnostic(shown.substr(0, trace_at), Closing::none))
                << row.description << "\n"
                << shown;
        }
        const End end = run(start);
        const std::string report = read_file(log);
        EXPECT_EQ(end.exit_status, row.status) << row.description << "\n" << report;
        EXPECT_EQ(end.standard_error, shown) << row.description;
        EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos)
            << row.description << "\n"
            << report;
    }
}

}  // namespace
}  // namespace vorn::testing
