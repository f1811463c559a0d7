// Where the launcher looks for vorn, and what reading its own path costs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

// The sizes of the buffers the launcher handed to readlink. The C library may read the same link
// for itself before the program starts, with readlink or readlinkat(AT_FDCWD, ...), whose size
// is its last argument too; the launcher's reads start with the 256-byte one.
std::vector<std::string> own_path_reads(const std::vector<Call>& calls) {
    std::vector<std::string> sizes;
    for (const Call& call : calls) {
        if (call.name != "readlink" && call.name != "readlinkat") {
            continue;
        }
        const std::string size = call.arguments.substr(call.arguments.rfind(", ") + 2);
        if (size == "256") {
            sizes.clear();
        }
        sizes.push_back(size);
    }
    return sizes;
}

TEST(Location, TheTargetLiesBesideTheLaunchersOwnFile) {
    // Neither the directory's name nor the launcher's own matters; only the piece ".." itself
    // and the name "vorn" itself are special, and names that only look like them launch.
    const struct {
        const char* description;
        std::string subdirectory;
        std::string name;
    } cases[] = {
        {"a blank in a directory name", "my dir", "vorn-cli"},
        {"a byte valid in no encoding", "\xff", "vorn-cli"},
        {"parentheses and dots", "(x).d...", "vorn-cli"},
        {"a name beginning with ..", "sub", "..cli"},
        {"three dots", "sub", "..."},
        {"a dot and vorn", "sub", ".vorn"},
        {"four letters other than vorn", "sub", "horn"},
        {"vorn and more", "sub", "vornx"},
        {"less than vorn", "sub", "vor"},
        {"one letter", "sub", "x"},
    };
    for (const auto& row : cases) {
        Installation installation;
        const fs::path launcher = installation.directory() / row.subdirectory / row.name;
        installation.install_at(launcher);
        Start start = launch(installation, {"a"});
        start.program = launcher;
        const End end = run(start);
        ASSERT_EQ(end.exit_status, 0) << row.description << ": " << end.standard_error;
        // The probe writes its report beside itself: it ran from the subdirectory.
        std::error_code unused;
        EXPECT_TRUE(fs::exists(launcher.parent_path() / "report", unused)) << row.description;
    }
}

TEST(Location, AVornThatLinksElsewhereIsExecutedByTheLinksPath) {
    // The link is not resolved: the target's argv[0] names the vorn beside the launcher, and the
    // program it leads to runs.
    const struct {
        const char* description;
        bool relative;
    } cases[] = {
        {"an absolute link", false},
        {"a relative link", true},
    };
    for (const auto& row : cases) {
        Installation installation;
        Installation elsewhere;
        fs::remove(installation.target());
        fs::create_symlink(row.relative ? fs::relative(elsewhere.target(), installation.directory())
                                        : elsewhere.target(),
                           installation.target());
        const End end = run(launch(installation, {"x"}));
        ASSERT_EQ(end.exit_status, 0) << row.description << ": " << end.standard_error;
        // The probe writes its report beside its own file, where the link leads.
        EXPECT_FALSE(installation.target_ran()) << row.description;
        EXPECT_EQ(elsewhere.report().arguments, target_arguments(installation, {"x"}))
            << row.description;
    }
}

TEST(Location, ALauncherDeletedWhileItRunsLaunchesTheVornBesideWhereItWas) {
    // Started through a descriptor of its file after the file is gone, as a program that holds
    // it open might: its own path then ends in " (deleted)".
    constexpr int HELD = 9;
    Installation installation;
    Start start = launch(installation, {"x"});
    start.program = "/proc/self/fd/" + std::to_string(HELD);
    start.prepare = [launcher = installation.launcher()] {
        const int fd = open(launcher.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || dup3(fd, HELD, O_CLOEXEC) < 0 || unlink(launcher.c_str()) != 0) {
            _exit(125);
        }
    };
    const End end = run(start);
    ASSERT_EQ(end.exit_status, 0) << end.standard_error;
    EXPECT_FALSE(fs::exists(installation.launcher()));
    EXPECT_EQ(installation.report().arguments, target_arguments(installation, {"x"}));
}

TEST(Location, AnOwnPathThatIsNotAbsoluteIsRefusedAndNothingRuns) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    // A sandbox may answer the read of /proc/self/exe itself. Without its leading "/" the target
    // path would be looked for in the working directory, which here holds a vorn of its own.
    const int first = own_path_read_ordinal();
    const struct {
        const char* description;
        std::string injection;
    } cases[] = {
        {"an empty text", "retval=0"},
        // The injection skips the call, so the road's zeroed buffer is the text.
        {"a text without its leading /", "retval=3"},
    };
    for (const auto& row : cases) {
        Installation installation;
        Installation elsewhere;
        Start start = launch(installation, {"x"});
        start.working_directory = elsewhere.directory();
        const Traced traced =
            trace(start, {"-e", "trace=readlink,execve,write", "-e",
                          "inject=readlink:" + row.injection + ":when=" + std::to_string(first)});
        const std::string line = failure_line(RELATIVE_OWN_PATH_MESSAGE);
        EXPECT_EQ(traced.end.exit_status, 126) << row.description;
        EXPECT_EQ(traced.end.standard_error, line) << row.description;
        EXPECT_EQ(stderr_writes(traced.calls), std::vector{line}) << row.description;
        EXPECT_EQ(calls_named(traced.calls, "execve").size(), 1u) << row.description;
        EXPECT_FALSE(installation.target_ran()) << row.description;
        EXPECT_FALSE(elsewhere.target_ran()) << row.description;
    }
}

TEST(Location, ReadsItsOwnPathInOneCallUntilItFillsTheBuffer) {
    const struct {
        std::size_t length;
        std::vector<std::string> buffers;
    } cases[] = {
        {255, {"256"}},
        {256, {"256", "512"}},
        {600, {"256", "512", "1024"}},
    };
    for (const auto& row : cases) {
        Installation installation;
        const fs::path launcher = launcher_path_of_length(installation.directory(), row.length);
        ASSERT_EQ(launcher.string().size(), row.length)
            << "the temporary directory " << installation.directory()
            << " is too long for a launcher path of " << row.length;
        installation.install_at(launcher);
        Start start = launch(installation, {"x"});
        start.program = launcher;
        const Traced traced = trace(start, {"-e", "trace=readlink,readlinkat,execve"});
        ASSERT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
        EXPECT_EQ(own_path_reads(launcher_calls(traced)), row.buffers)
            << "a path of " << row.length;
        const std::vector<Call> execs = calls_named(traced.calls, "execve");
        ASSERT_EQ(execs.size(), 2u);
        const std::string target = launcher.parent_path().string() + "/vorn";
        EXPECT_TRUE(unescape(execs[1].arguments).starts_with("\"" + target + "\", [\"" + target))
            << "a path of " << row.length;
    }
}

// The calls of the traced process after its own execve (generation 1) or after the one that
// handed it to the next launcher (generation 2), up to the execve that succeeds after them.
std::vector<Call> calls_of_generation(const Traced& traced, int generation) {
    const auto handed_over = [](const Call& call) {
        return call.name == "execve" && call.result == "0";
    };
    // The first successful execve is the launcher's own.
    auto from = traced.calls.begin();
    for (int at = 0; at < generation && from != traced.calls.end(); ++at) {
        from = std::find_if(from, traced.calls.end(), handed_over);
        if (from != traced.calls.end()) {
            ++from;
        }
    }
    return {from, std::find_if(from, traced.calls.end(), handed_over)};
}

TEST(Location, AnOwnPathTooLongForTheRoadsBufferIsReadOnTheHeap) {
    SKIP_COUNTING_CALLS_IF_SANITIZED();
    // No path the kernel hands out on x86_64 fills 4096 bytes, so the road's reads, one of each
    // size below, are made to report full buffers; the reads after them, from main, are real unless
    // a row makes the first of them full too, or refuses one by its size.
    const int first = own_path_read_ordinal();
    const std::vector<std::string> road = {"256", "512", "1024", "2048", "4096"};
    struct Row {
        const char* description;
        bool heap_full;                  // the heap's first read reports a full buffer too
        std::optional<Refusal> refusal;  // a heap read refused by its size
        std::vector<std::string> heap;   // the sizes of the heap's reads
        std::string line;                // the failure line, if it fails
        int execs;                       // execve calls after the launcher's own
        std::function<void(const Installation&)> arrange = nullptr;
        // The launcher whose reads are made full: the one started, or the second one, started
        // by the first through a vorn that leads back to the launcher.
        int generation = 1;
    };
    std::vector<Row> cases = {
        {"the heap's first read fits", false, std::nullopt, {"8192"}, "", 1},
        {"the heap's first read refused",
         false,
         Refusal{SYS_readlink, EACCES, std::nullopt, 8192},
         {"8192"},
         os_error_line(EACCES),
         0},
        {"no /proc/self/exe for the heap's read",
         false,
         Refusal{SYS_readlink, ENOENT, std::nullopt, 8192},
         {"8192"},
         failure_line(NO_PROC_MESSAGE),
         0},
        // A filter that refuses with no error number makes the call return 0 unmade.
        {"the heap's first read empty",
         false,
         Refusal{SYS_readlink, 0, std::nullopt, 8192},
         {"8192"},
         failure_line(RELATIVE_OWN_PATH_MESSAGE),
         0},
        {"no vorn there",
         false,
         std::nullopt,
         {"8192"},
         os_error_line(ENOENT),
         1,
         [](const Installation& i) { fs::remove(i.target()); }},
        // The second launcher, executed as vorn, reads its own path on the heap and still knows
        // by the name it was executed as that vorn leads back to itself: no third launch.
        {"vorn a link to the launcher",
         false,
         std::nullopt,
         {"8192"},
         failure_line(SELF_TARGET_MESSAGE),
         1,
         link_vorn_to_the_launcher,
         2},
    };
    // With the early start the C library reads the link for itself between the road's reads
    // and the heap's, into a buffer of 4096 that it trusts to hold a path: a range of injected
    // full reads cannot pass over it. The plain start reads it before the road.
    if (!LAUNCHER_EARLY_START) {
        cases.push_back({"the heap's first read full, the second fits",
                         true,
                         std::nullopt,
                         {"8192", "16384"},
                         "",
                         1});
        cases.push_back({"the heap's second read refused",
                         true,
                         Refusal{SYS_readlink, EACCES, std::nullopt, 16384},
                         {"8192", "16384"},
                         os_error_line(EACCES),
                         0});
    }
    for (const Row& row : cases) {
        Installation installation;
        if (row.arrange) {
            row.arrange(installation);
        }
        Start start = launch(installation, {"x"});
        if (row.refusal) {
            start.prepare = refusing({*row.refusal});
        }
        // strace counts a process's calls across its execs: the second launcher's reads come
        // after every read the first one made.
        int before = 0;
        if (row.generation == 2) {
            const Traced untouched = trace(start, {"-e", "trace=readlink,execve"});
            before =
                static_cast<int>(calls_named(calls_of_generation(untouched, 1), "readlink").size());
        }
        const int from = before + first;
        const int last_full = from + 4 + (row.heap_full ? 1 : 0);
        const Traced traced = trace(
            start, {"-e", "trace=readlink,readlinkat,execve", "-e",
                    "inject=readlink:retval=" + std::string(row.heap_full ? "16384" : "4096") +
                        ":when=" + std::to_string(from) + ".." + std::to_string(last_full)});
        std::vector<std::string> expected = road;
        if (LAUNCHER_EARLY_START) {
            expected.push_back("4096");
        }
        expected.insert(expected.end(), row.heap.begin(), row.heap.end());
        EXPECT_EQ(own_path_reads(calls_of_generation(traced, row.generation)), expected)
            << row.description;
        EXPECT_EQ(static_cast<int>(calls_named(traced.calls, "execve").size()) - 1, row.execs)
            << row.description;
        if (row.line.empty()) {
            ASSERT_EQ(traced.end.exit_status, 0) << row.description << traced.end.standard_error;
            EXPECT_EQ(installation.report().arguments,
                      (std::vector<std::string>{installation.target().string(), "x"}))
                << row.description;
        } else {
            EXPECT_EQ(traced.end.exit_status, 126) << row.description;
            EXPECT_EQ(traced.end.standard_error, row.line) << row.description;
            EXPECT_FALSE(installation.target_ran()) << row.description;
        }
    }
}

}  // namespace
}  // namespace vorn::testing
