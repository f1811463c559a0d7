#include "harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "default_dispositions.hpp"
#include "road/failure_texts.hpp"

extern char** environ;

namespace vorn::testing {
namespace fs = std::filesystem;

namespace {

std::string unhex(const std::string& digits) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

std::string read_descriptor(int fd) {
    std::string text;
    char buffer[4096];
    for (off_t at = 0;;) {
        const ssize_t count = pread(fd, buffer, sizeof buffer, at);
        if (count <= 0) {
            return text;
        }
        text.append(buffer, static_cast<std::size_t>(count));
        at += count;
    }
}

void copy_executable(const fs::path& from, const fs::path& to) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
}

std::vector<std::string> current_environment() {
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    return environment;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> vector;
    for (std::string& string : strings) {
        vector.push_back(string.data());
    }
    vector.push_back(nullptr);
    return vector;
}

// What the child sends back through the error pipe when it could not start the program: the step
// that failed and its errno.
struct ChildFailure {
    int step;
    int error;
};

// The steps of a child's set-up, in the order it takes them; `executing` is the program's own
// exec, whose failure may be what a test looks for.
enum Step : int {
    executing,
    moving_the_error_pipe,
    opening_standard_input,
    changing_the_working_directory,
    opening_standard_error,
    placing_the_descriptors,
    setting_a_limit,
};

const char* step_name(int step) {
    switch (step) {
        case moving_the_error_pipe:
            return "moving its error pipe above the descriptors it sets up";
        case opening_standard_input:
            return "opening /dev/null as standard input";
        case changing_the_working_directory:
            return "changing the working directory";
        case opening_standard_error:
            return "opening standard error";
        case placing_the_descriptors:
            return "placing the descriptors the test gives";
        case setting_a_limit:
            return "setting a resource limit (the inherited hard limit may be lower)";
        default:
            return "executing the program";
    }
}

[[noreturn]] void report_and_exit(int error_pipe, int step) {
    const ChildFailure failure{step, errno};
    (void)!write(error_pipe, &failure, sizeof failure);
    _exit(127);
}

// The lowest number the error pipe may take: above every descriptor the child sets up, so that
// none of them lands on it.
int above_the_descriptors_set_up(const Start& start) {
    int highest = 2;
    for (const auto& [own, given] : start.descriptors) {
        highest = std::max(highest, given);
    }
    return highest + 1;
}

// Everything here runs between fork and exec; a failure goes back to the parent as the step and
// its errno.
[[noreturn]] void become(const Start& start, int captured_error, int captured_output,
                         int error_pipe) {
    // A group of its own, so that a run that hangs can be ended with all it started.
    setpgid(0, 0);
    // The error pipe moves out of the way of the descriptors set up below, wherever the soft
    // limit of descriptors lets it: it closes itself at the exec.
    if (const int lowest = above_the_descriptors_set_up(start); error_pipe < lowest) {
        const int moved = fcntl(error_pipe, F_DUPFD_CLOEXEC, lowest);
        if (moved < 0) {
            report_and_exit(error_pipe, moving_the_error_pipe);
        }
        error_pipe = moved;
    }
    const auto fail = [error_pipe](Step step) { report_and_exit(error_pipe, step); };
    sigset_t blocked;
    sigemptyset(&blocked);
    for (int signal : start.blocked_signals) {
        sigaddset(&blocked, signal);
    }
    sigprocmask(SIG_SETMASK, &blocked, nullptr);
    // Every disposition starts at its default but those the test ignores: whoever started the
    // tests (nohup, a shell's trap, a background job, a service manager, GNU make) may have left
    // signals ignored, and an ignored signal stays ignored across the exec.
    default_every_disposition();
    for (int ignored : start.ignored_signals) {
        ::signal(ignored, SIG_IGN);
    }
    if (!start.working_directory.empty() && chdir(start.working_directory.c_str()) != 0) {
        fail(changing_the_working_directory);
    }
    // Standard input is the same for every run, whatever the tests themselves were started with
    // (a terminal, a closed descriptor).
    const int input = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (input < 0 || dup2(input, 0) < 0 || fcntl(0, F_SETFD, 0) < 0) {
        fail(opening_standard_input);
    }
    int error_target = captured_error;
    if (start.standard_error == StandardError::dev_full) {
        error_target = open("/dev/full", O_WRONLY);
    } else if (start.standard_error == StandardError::read_only) {
        error_target = open("/dev/null", O_RDONLY);
    } else if (start.standard_error == StandardError::pipe_without_reader) {
        int ends[2];
        if (pipe(ends) != 0) {
            fail(opening_standard_error);
        }
        close(ends[0]);
        error_target = ends[1];
    }
    if (error_target < 0 || dup2(error_target, 2) < 0 || dup2(captured_output, 1) < 0) {
        fail(opening_standard_error);
    }
    for (const auto& [own, given] : start.descriptors) {
        if (dup2(own, given) < 0) {
            fail(placing_the_descriptors);
        }
    }
    // Only what the test sets up reaches the program, not what the test runner inherited.
    close_range(3, static_cast<unsigned>(error_pipe) - 1, 0);
    close_range(static_cast<unsigned>(error_pipe) + 1, ~0U, 0);
    for (const auto& [resource, limit] : start.limits) {
        if (setrlimit(resource, &limit) != 0) {
            fail(setting_a_limit);
        }
    }
    if (start.prepare) {
        start.prepare();
    }
    for (int fd : start.closed_descriptors) {
        close(fd);
    }
    std::vector<std::string> arguments = start.arguments;
    std::vector<std::string> environment = start.environment.value_or(current_environment());
    std::vector<char*> argv = pointers(arguments);
    std::vector<char*> envp = pointers(environment);
    if (start.search_path) {
        // execvpe searches the PATH of the caller, not that of the new environment.
        for (const std::string& variable : environment) {
            if (variable.starts_with("PATH=")) {
                setenv("PATH", variable.c_str() + 5, 1);
            }
        }
        execvpe(start.program.c_str(), argv.data(), envp.data());
    } else {
        execve(start.program.c_str(), argv.data(), envp.data());
    }
    report_and_exit(error_pipe, executing);
}

Call parse_call(const std::string& line) {
    // "1234  name(arguments)   = result": the pid first under -f, padding before "=". Under -xx
    // every string is escaped, so " = " cannot stand inside the arguments.
    const std::size_t name = line.find_first_not_of("0123456789 ");
    const std::size_t open = line.find('(', name);
    const std::size_t equals = line.rfind(" = ");
    if (name == std::string::npos || open == std::string::npos || equals == std::string::npos) {
        return {"", line, ""};
    }
    const std::size_t close = line.find_last_not_of(' ', equals);
    if (close == std::string::npos || close <= open || line[close] != ')') {
        return {"", line, ""};
    }
    return {line.substr(name, open - name), line.substr(open + 1, close - open - 1),
            line.substr(equals + 3)};
}

// The lines of strace's log, one a call. Under -f, a call that another thread's call interrupts
// is split in two lines, "PID name(arguments <unfinished ...>" and later "PID <... name
// resumed>rest": joined again here, where the call began. (qemu runs threads of its own.)
std::vector<std::string> joined_calls(const std::string& log) {
    const std::string unfinished = " <unfinished ...>";
    std::vector<std::string> lines;
    std::map<std::string, std::size_t> begun;  // by pid: the line of its unfinished call
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);) {
        const std::string pid = line.substr(0, line.find(' '));
        const std::size_t rest = line.find_first_not_of(' ', pid.size());
        const std::size_t resumed = line.find(" resumed>");
        if (line.ends_with(unfinished)) {
            begun[pid] = lines.size();
            lines.push_back(line.substr(0, line.size() - unfinished.size()));
        } else if (rest != std::string::npos && line.compare(rest, 5, "<... ") == 0 &&
                   resumed != std::string::npos && begun.contains(pid)) {
            lines[begun[pid]] += line.substr(resumed + 9);
            begun.erase(pid);
        } else {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace

std::string failure_line(const std::string& error_text) {
    return FAILURE_LINE_START + std::string(TARGET_NAME) + REASON_SEPARATOR + error_text + "\n";
}

std::string os_error_line(int number) {
    return failure_line(os_error_text(number));
}

std::string os_error_text(int number) {
    return std::strerror(number) + std::string(OS_ERROR_START) + std::to_string(number) +
           OS_ERROR_END;
}

std::vector<std::string> target_arguments(const Installation& installation,
                                          std::vector<std::string> forwarded) {
    forwarded.insert(forwarded.begin(), installation.target().string());
    return forwarded;
}

std::uint64_t signal_bit(int signal) {
    return std::uint64_t{1} << (signal - 1);
}

std::optional<Diagnostic> parse_diagnostic(const std::string& text, Closing closing) {
    const std::string header = INTERNAL_FAILURE_START;
    const std::string_view closing_line = closing == Closing::hint ? CLOSING_LINE : "";
    if (!text.starts_with(header) || !text.ends_with(closing_line) ||
        (closing == Closing::none && text.find(CLOSING_LINE) != std::string::npos)) {
        return std::nullopt;
    }
    const std::size_t place = header.size();
    const std::size_t place_end = text.find('\n', place);
    const std::size_t message_end = text.size() - closing_line.size() - 1;
    if (place_end == std::string::npos || place_end > message_end || text[message_end] != '\n') {
        return std::nullopt;
    }
    const std::string where = text.substr(place, place_end - place);
    const std::size_t colon = where.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == where.size() ||
        where.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        return std::nullopt;
    }
    Diagnostic diagnostic;
    diagnostic.file = where.substr(0, colon);
    diagnostic.line = static_cast<unsigned>(std::stoul(where.substr(colon + 1)));
    diagnostic.message = text.substr(place_end + 1, message_end - place_end - 1);
    return diagnostic;
}

// The file of the checkout that a name from the debug information stands for: the name itself,
// from the top of the checkout, or its tail after whatever the builder's prefix maps left before
// it (./obj-x86_64-linux-gnu/./launcher/..., /builddir/build/BUILD/vorn-cli-0.1.0/launcher/...).
fs::path checkout_file(const std::string& file) {
    if (file.find("..") != std::string::npos) {
        return {};
    }
    for (std::size_t at = 0; at < file.size(); at = file.find('/', at) + 1) {
        const fs::path candidate = fs::path(SOURCE_DIRECTORY) / file.substr(at);
        if (file[at] != '/' && fs::is_regular_file(candidate)) {
            return candidate;
        }
        if (file.find('/', at) == std::string::npos) {
            break;
        }
    }
    return {};
}

namespace {

std::optional<Frame> parse_frame(const std::string& line) {
    const std::string lead = "  #";
    const std::size_t place = line.find(' ', lead.size());
    if (!line.starts_with(lead) || place == std::string::npos || place == lead.size() ||
        line.substr(lead.size(), place - lead.size()).find_first_not_of("0123456789") !=
            std::string::npos) {
        return std::nullopt;
    }
    Frame frame;
    frame.number = std::stoi(line.substr(lead.size(), place - lead.size()));
    std::string rest = line.substr(place + 1);
    const std::string label = " build-id ";
    if (const std::size_t id = rest.rfind(label); id != std::string::npos) {
        frame.build_id = rest.substr(id + label.size());
        rest.erase(id);
    }
    const std::size_t plus = rest.rfind("+0x");
    if (plus == std::string::npos ||
        rest.find_first_not_of("0123456789abcdef", plus + 3) != std::string::npos) {
        return std::nullopt;
    }
    frame.file = rest.substr(0, plus);
    frame.offset = rest.substr(plus + 1);
    return frame;
}

}  // namespace

std::vector<Frame> stack_trace_frames(const std::string& text) {
    const std::string heading = "stack trace:\n";
    const std::size_t at = text.find(heading);
    EXPECT_NE(at, std::string::npos) << text;
    std::vector<Frame> frames;
    if (at == std::string::npos) {
        return frames;
    }
    std::istringstream lines(text.substr(at + heading.size()));
    for (std::string line; std::getline(lines, line);) {
        const std::optional<Frame> frame = parse_frame(line);
        EXPECT_TRUE(frame) << "not a whole frame line, " << line.size() << " bytes: " << line;
        if (frame) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

std::string source_line(const std::string& file, unsigned line) {
    const fs::path path = checkout_file(file);
    if (path.empty()) {
        return "";
    }
    std::ifstream in(path);
    std::string text;
    for (unsigned at = 1; at <= line && std::getline(in, text); ++at) {
        if (at == line) {
            return text;
        }
    }
    return "";
}

bool names_a_call_to_fail(const Diagnostic& diagnostic) {
    const std::string text = source_line(diagnostic.file, diagnostic.line);
    const std::size_t call = text.find("fail_");
    return call != std::string::npos && text.find('(', call) != std::string::npos;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string output_of(const std::string& command, int time_limit_seconds) {
    Start start;
    start.program = "/bin/sh";
    start.arguments = {"sh", "-c", command};
    start.time_limit_seconds = time_limit_seconds;
    const End end = run(start);
    EXPECT_EQ(end.exit_status, 0) << command << "\n" << end.standard_output << end.standard_error;
    return end.standard_output;
}

std::string shell_word(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

std::string unescape(const std::string& quoted) {
    std::string bytes;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 3 < quoted.size() && quoted[i + 1] == 'x') {
            bytes += static_cast<char>(std::stoi(quoted.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            bytes += quoted[i];
        }
    }
    return bytes;
}

Installation::Installation() {
    std::string pattern = (fs::temp_directory_path() / "vorn-cli-test.XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp: " + std::string(std::strerror(errno)));
    }
    directory_ = pattern;
    install_at(launcher());
}

Installation::~Installation() {
    std::error_code ignored;
    fs::remove_all(directory_, ignored);
}

void Installation::install_at(const fs::path& path) const {
    fs::create_directories(path.parent_path());
    copy_executable(LAUNCHER_PATH, path);
    copy_executable(PROBE_PATH, path.parent_path() / "vorn");
}

namespace {

// A binfmt_misc handler that matches by magic: `magic` at `offset`, compared under `mask`.
struct MagicHandler {
    std::size_t offset = 0;
    std::string magic;
    std::string mask;
    bool claims(const std::string& bytes) const {
        if (bytes.size() < offset + magic.size()) {
            return false;
        }
        for (std::size_t i = 0; i < magic.size(); ++i) {
            const char under = i < mask.size() ? mask[i] : '\xff';
            if ((bytes[offset + i] & under) != (magic[i] & under)) {
                return false;
            }
        }
        return true;
    }
};

// The enabled handlers that match by magic, such as qemu-user's, which run ELF files of other
// machines that the kernel itself refuses.
std::vector<MagicHandler> magic_handlers() {
    std::vector<MagicHandler> handlers;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/proc/sys/fs/binfmt_misc", error)) {
        std::istringstream lines(read_file(entry.path()));
        std::string first;
        if (!std::getline(lines, first) || first != "enabled") {
            continue;
        }
        MagicHandler handler;
        for (std::string key; lines >> key;) {
            std::string value;
            lines >> value;
            if (key == "offset") {
                handler.offset = std::stoul(value);
            } else if (key == "magic") {
                handler.magic = unhex(value);
            } else if (key == "mask") {
                handler.mask = unhex(value);
            }
        }
        if (!handler.magic.empty()) {
            handlers.push_back(handler);
        }
    }
    return handlers;
}

std::string with_machine(std::string bytes, std::uint16_t machine) {
    // e_machine: two bytes at offset 18, little-endian like the probe.
    bytes[18] = static_cast<char>(machine & 0xff);
    bytes[19] = static_cast<char>(machine >> 8);
    return bytes;
}

}  // namespace

std::string probe_for_another_machine() {
    const std::string probe = read_file(PROBE_PATH);
    if (probe.size() <= 20) {
        return probe;
    }
    // AArch64 (183) where this is not AArch64, else x86-64 (62); when a handler claims that
    // one, the first machine number no handler claims.
#if defined(__aarch64__)
    constexpr std::uint16_t NATIVE = 183, PREFERRED = 62;
#else
    constexpr std::uint16_t NATIVE = 62, PREFERRED = 183;
#endif
    const std::vector<MagicHandler> handlers = magic_handlers();
    const auto unclaimed = [&](const std::string& bytes) {
        return std::none_of(handlers.begin(), handlers.end(),
                            [&](const MagicHandler& handler) { return handler.claims(bytes); });
    };
    if (std::string bytes = with_machine(probe, PREFERRED); unclaimed(bytes)) {
        return bytes;
    }
    for (std::uint32_t machine = 1; machine <= 0xffff; ++machine) {
        if (machine == NATIVE) {
            continue;
        }
        if (std::string bytes = with_machine(probe, static_cast<std::uint16_t>(machine));
            unclaimed(bytes)) {
            return bytes;
        }
    }
    ADD_FAILURE() << "every machine number is claimed by a binfmt_misc handler";
    return probe;
}

std::string probe_cut_to(std::size_t size) {
    return read_file(PROBE_PATH).substr(0, size);
}

void write_executable(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_all);
}

std::vector<int> descriptor_numbers(const Report& report) {
    std::vector<int> numbers;
    for (const auto& [fd, descriptor] : report.descriptors) {
        numbers.push_back(fd);
    }
    return numbers;
}

bool on_dev_null_read_write(const Report& report, int fd) {
    if (!report.descriptors.contains(fd)) {
        return false;
    }
    const Descriptor& descriptor = report.descriptors.at(fd);
    return descriptor.target == "/dev/null" && (descriptor.status_flags & O_ACCMODE) == O_RDWR &&
           descriptor.descriptor_flags == 0;
}

bool Installation::target_ran() const {
    return fs::exists(directory_ / "report");
}

Report Installation::report() const {
    Report report;
    // A report that is missing or cut short would read as a target that holds nothing: no
    // arguments, no ignored signal. The probe writes its signal masks last.
    const fs::path file = directory_ / "report";
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.is_open() || in.bad() || !text.str().starts_with("pid ") ||
        text.str().find("\nsigblk ") == std::string::npos || !text.str().ends_with('\n')) {
        ADD_FAILURE() << "the target left no whole report in " << file
                      << (fs::exists(file) ? "" : ": it never ran");
        return report;
    }
    std::istringstream lines(text.str());
    for (std::string key; lines >> key;) {
        std::string value;
        if (key == "pid") {
            lines >> report.pid;
        } else if (key == "cwd") {
            std::getline(lines >> std::ws, value);
            report.working_directory = unhex(value);
        } else if (key == "arg" || key == "env") {
            // An empty string leaves nothing after the key.
            std::getline(lines, value);
            value.erase(0, value.find_first_not_of(' '));
            (key == "arg" ? report.arguments : report.environment).push_back(unhex(value));
        } else if (key == "fd") {
            int fd;
            Descriptor descriptor;
            lines >> fd >> descriptor.status_flags >> descriptor.descriptor_flags;
            std::getline(lines, value);
            value.erase(0, value.find_first_not_of(' '));
            descriptor.target = unhex(value);
            report.descriptors[fd] = descriptor;
        } else if (key == "shared") {
            int first, second;
            lines >> first >> second;
            report.shared.emplace_back(first, second);
        } else if (key == "sigign" || key == "sigblk") {
            lines >> value;
            (key == "sigign" ? report.ignored_signals : report.blocked_signals) =
                std::stoull(value, nullptr, 16);
        }
    }
    return report;
}

namespace {

bool write_text(const char* file, const std::string& text) {
    const int fd = open(file, O_WRONLY | O_CLOEXEC);
    const bool written =
        fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A user namespace of the child's own, in which it may make the mount namespace its own user
// may not: the user and group stay what they were.
bool in_own_user_namespace() {
    const std::string uid = std::to_string(geteuid());
    const std::string gid = std::to_string(getegid());
    return unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 &&
           write_text("/proc/self/setgroups", "deny") &&
           write_text("/proc/self/uid_map", uid + " " + uid + " 1") &&
           write_text("/proc/self/gid_map", gid + " " + gid + " 1");
}

}  // namespace

void in_private_mounts(const std::function<bool()>& change) {
    const bool unshared = unshare(CLONE_NEWNS) == 0 || (errno == EPERM && in_own_user_namespace());
    if (!unshared || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || !change()) {
        _exit(125);
    }
}

void without_proc() {
    // Inside a user namespace /proc is locked to the mounts it came with and cannot be
    // unmounted; covered, it is just as absent.
    in_private_mounts([] {
        return umount2("/proc", MNT_DETACH) == 0 ||
               mount("none", "/proc", "tmpfs", 0, nullptr) == 0;
    });
}

void without_dev() {
    in_private_mounts([] { return mount("none", "/dev", "tmpfs", 0, nullptr) == 0; });
}

std::vector<long> poll_calls() {
#ifdef SYS_poll
    return {SYS_poll, SYS_ppoll};
#else
    return {SYS_ppoll};
#endif
}

namespace {

#if defined(__x86_64__)
constexpr std::uint32_t NATIVE_ARCHITECTURE = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
constexpr std::uint32_t NATIVE_ARCHITECTURE = AUDIT_ARCH_AARCH64;
#else
constexpr std::uint32_t NATIVE_ARCHITECTURE = 0;
#endif

sock_filter load(std::size_t offset) {
    return BPF_STMT(BPF_LD | BPF_W | BPF_ABS, static_cast<std::uint32_t>(offset));
}

// The low half of argument `index`, on a little-endian machine.
std::size_t argument(int index) {
    return offsetof(seccomp_data, args) + 8 * static_cast<std::size_t>(index);
}

// One refusal as filter code: each condition jumps past the rest of the block when it fails.
void append_refusal(std::vector<sock_filter>& program, const Refusal& refusal) {
    std::vector<std::pair<std::size_t, std::uint32_t>> conditions = {
        {offsetof(seccomp_data, nr), static_cast<std::uint32_t>(refusal.call)}};
    if (refusal.descriptor) {
        conditions.emplace_back(argument(0), *refusal.descriptor);
    }
    if (refusal.size) {
        conditions.emplace_back(argument(2), *refusal.size);
    }
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        const auto skip = static_cast<std::uint8_t>(2 * (conditions.size() - i - 1) + 1);
        program.push_back(load(conditions[i].first));
        program.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, conditions[i].second, 0, skip));
    }
    program.push_back(BPF_STMT(
        BPF_RET | BPF_K,
        SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(refusal.error) & SECCOMP_RET_DATA)));
}

}  // namespace

std::function<void()> refusing(std::vector<Refusal> refusals) {
    return [refusals] {
        std::vector<sock_filter> program = {
            load(offsetof(seccomp_data, arch)),
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, NATIVE_ARCHITECTURE, 1, 0),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        for (const Refusal& refusal : refusals) {
            append_refusal(program, refusal);
        }
        program.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
        const sock_fprog filter{static_cast<unsigned short>(program.size()), program.data()};
        if (NATIVE_ARCHITECTURE == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
            prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
            _exit(125);
        }
    };
}

bool prepares_here(const std::function<void()>& prepare) {
    Start start;
    start.program = "/bin/true";
    start.arguments = {"true"};
    start.prepare = prepare;
    return run(start).exit_status == 0;
}

bool proc_can_be_removed() {
    return prepares_here(without_proc);
}

bool dev_can_be_replaced() {
    return prepares_here(without_dev);
}

std::function<void()> refusing_poll(int error) {
    std::vector<Refusal> refusals;
    for (long call : poll_calls()) {
        refusals.push_back({call, error, std::nullopt, std::nullopt});
    }
    return refusing(refusals);
}

bool seccomp_filters_available() {
    return prepares_here(refusing_poll(EPERM));
}

bool mount_namespaces_available() {
    return dev_can_be_replaced();
}

bool can_become(uid_t user, gid_t group) {
    return prepares_here([user, group] {
        if (setgroups(0, nullptr) != 0 || setresgid(group, group, group) != 0 ||
            setresuid(user, user, user) != 0) {
            _exit(125);
        }
    });
}

Start launch(const Installation& installation, std::vector<std::string> forwarded) {
    Start start;
    start.program = installation.launcher();
    start.arguments = {"vorn-cli"};
    start.arguments.insert(start.arguments.end(), forwarded.begin(), forwarded.end());
    return start;
}

namespace {

// Waits for the child until the time limit, counted from the fork: the prepare step is part of
// the run, and a prepare that hangs is ended like a program that hangs. Returns the wait status,
// or the errno of a wait that failed.
struct Waited {
    int status = 0;
    int error = 0;
    bool timed_out = false;
};

Waited wait_within(pid_t pid, int time_limit_seconds) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(time_limit_seconds);
    Waited waited;
    for (;;) {
        const pid_t ended = waitpid(pid, &waited.status, waited.timed_out ? 0 : WNOHANG);
        if (ended == pid) {
            return waited;
        }
        if (ended < 0 && errno != EINTR) {
            waited.error = errno;
            return waited;
        }
        if (ended == 0 && std::chrono::steady_clock::now() >= deadline) {
            kill(-pid, SIGKILL);
            waited.timed_out = true;
        } else if (ended == 0) {
            usleep(5000);
        }
    }
}

// A set-up that failed is the harness's failure, never the program's; an exec that failed is
// the test's to judge only where the test says it may fail.
void report_child_failure(const Start& start, const ChildFailure& failure, End& end) {
    if (failure.step != executing) {
        ADD_FAILURE() << "the test could not set up the start of " << start.program << ": "
                      << step_name(failure.step) << " failed: " << std::strerror(failure.error);
        return;
    }
    end.exec_error = failure.error;
    if (!start.exec_may_fail) {
        ADD_FAILURE() << "cannot execute " << start.program << ": " << std::strerror(failure.error);
    }
}

}  // namespace

End run(const Start& start) {
    const int captured_error = memfd_create("stderr", MFD_CLOEXEC);
    const int captured_output = memfd_create("stdout", MFD_CLOEXEC);
    // Read only once the child has ended, when it holds either the errno of a start that failed
    // or nothing; non-blocking, since whatever the prepare step left running may hold it open.
    int error_pipe[2];
    if (captured_error < 0 || captured_output < 0 ||
        pipe2(error_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("cannot prepare the descriptors of a run");
    }
    End end;
    const pid_t pid = fork();
    if (pid == 0) {
        become(start, captured_error, captured_output, error_pipe[1]);
    }
    close(error_pipe[1]);
    if (pid < 0) {
        ADD_FAILURE() << "cannot start " << start.program << ": fork: " << std::strerror(errno);
    } else {
        // Both sides set the group, so that it stands before the limit can end it.
        setpgid(pid, pid);
        end.pid = pid;
        const Waited waited = wait_within(pid, start.time_limit_seconds);
        end.timed_out = waited.timed_out;
        if (waited.error != 0) {
            ADD_FAILURE() << "cannot learn how " << start.program
                          << " ended: waitpid: " << std::strerror(waited.error);
        } else if (WIFEXITED(waited.status)) {
            end.exit_status = WEXITSTATUS(waited.status);
        } else if (WIFSIGNALED(waited.status)) {
            end.signal = WTERMSIG(waited.status);
        }
        ChildFailure failure{};
        if (read(error_pipe[0], &failure, sizeof failure) == sizeof failure) {
            report_child_failure(start, failure, end);
        }
        if (end.timed_out) {
            ADD_FAILURE() << start.program << " was still running after its limit of "
                          << start.time_limit_seconds << " s, and was ended with all it started";
        }
    }
    close(error_pipe[0]);
    end.standard_error = read_descriptor(captured_error);
    end.standard_output = read_descriptor(captured_output);
    close(captured_error);
    close(captured_output);
    return end;
}

Start with_arguments_of_size(Start start, std::size_t size) {
    constexpr std::size_t PIECE = 64 * 1024;
    for (std::size_t left = size; left > 0; left -= std::min(left, PIECE)) {
        start.arguments.push_back(std::string(std::min(left, PIECE), 'a'));
    }
    start.environment = std::vector<std::string>{};
    start.limits = {{RLIMIT_STACK, rlimit{8 << 20, 8 << 20}}};
    // Too large, the kernel refuses it: what a test of the limit looks for.
    start.exec_may_fail = true;
    return start;
}

std::size_t largest_arguments_that_fit(const Start& start) {
    std::size_t fits = 1, too_large = 4 << 20;
    while (too_large - fits > 1) {
        const std::size_t middle = (fits + too_large) / 2;
        (run(with_arguments_of_size(start, middle)).exec_error == E2BIG ? too_large : fits) =
            middle;
    }
    return fits;
}

Traced trace(Start start, const std::vector<std::string>& options) {
    std::string log_name = (fs::temp_directory_path() / "vorn-cli-strace.XXXXXX").string();
    const int log = mkstemp(log_name.data());
    if (log < 0) {
        throw std::runtime_error("mkstemp failed");
    }
    close(log);
    std::vector<std::string> arguments = {"strace", "-f",    "-qq", "-xx",
                                          "-s",     "65536", "-o",  log_name};
    arguments.insert(arguments.end(), options.begin(), options.end());
    arguments.push_back("--");
    Traced traced;
    traced.program = start.program.string();
    // strace would not survive these limits itself: too few descriptors, or a log file that
    // may not grow.
    const auto for_the_program_only = [](const auto& limit) {
        return limit.first == RLIMIT_NOFILE || limit.first == RLIMIT_FSIZE;
    };
    if (!start.closed_descriptors.empty() ||
        std::any_of(start.limits.begin(), start.limits.end(), for_the_program_only)) {
        arguments.push_back(EXEC_WITH_PATH);
        for (int fd : start.closed_descriptors) {
            arguments.insert(arguments.end(), {"-c", std::to_string(fd)});
        }
        for (const auto& [resource, limit] : start.limits) {
            if (for_the_program_only(std::pair{resource, limit})) {
                arguments.insert(arguments.end(), {resource == RLIMIT_NOFILE ? "-n" : "-f",
                                                   std::to_string(limit.rlim_cur)});
            }
        }
        std::erase_if(start.limits, for_the_program_only);
        start.closed_descriptors.clear();
        arguments.push_back("--");
        arguments.push_back(traced.program);
        arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
    } else {
        arguments.push_back(traced.program);
        arguments.insert(arguments.end(),
                         start.arguments.begin() + (start.arguments.empty() ? 0 : 1),
                         start.arguments.end());
    }
    if (LAUNCHER_SANITIZED) {
        // LeakSanitizer cannot work under ptrace and would end the run with an error of its own.
        if (!start.environment) {
            start.environment = current_environment();
        }
        start.environment->push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    start.program = STRACE_PATH;
    start.arguments = arguments;
    start.search_path = false;
    traced.end = run(start);
    for (const std::string& line : joined_calls(read_file(log_name))) {
        traced.calls.push_back(parse_call(line));
    }
    fs::remove(log_name);
    return traced;
}

Traced trace_with_the_line_refused(Start start) {
    return trace(std::move(start), {"-e", "trace=write", "-e", "inject=write:error=EIO:when=1"});
}

std::vector<std::string> stderr_writes(const std::vector<Call>& calls) {
    std::vector<std::string> writes;
    for (const Call& call : calls_named(calls, "write")) {
        if (call.arguments.starts_with("2, \"")) {
            const std::size_t end = call.arguments.rfind('"');
            writes.push_back(unescape(call.arguments.substr(4, end - 4)));
        }
    }
    return writes;
}

std::vector<Call> launcher_calls(const Traced& traced) {
    const std::vector<Call>& calls = traced.calls;
    const auto is_exec = [](const Call& call) { return call.name == "execve"; };
    const std::string own_exec = "\"" + traced.program + "\"";
    const auto own = std::find_if(calls.begin(), calls.end(), [&](const Call& call) {
        return is_exec(call) && unescape(call.arguments).starts_with(own_exec);
    });
    if (own == calls.end()) {
        // Nothing found reads as nothing called, which is what most tests expect.
        ADD_FAILURE() << "no execve of " << own_exec << " in the trace of " << calls.size()
                      << " calls";
        return {};
    }
    // A refused execve leaves the launcher running.
    return {own + 1, std::find_if(own + 1, calls.end(), [&](const Call& call) {
                return is_exec(call) && call.result == "0";
            })};
}

std::vector<Call> calls_named(const std::vector<Call>& calls, const std::string& name) {
    std::vector<Call> named;
    for (const Call& call : calls) {
        if (call.name == name) {
            named.push_back(call);
        }
    }
    return named;
}

int own_path_read_ordinal() {
    Installation installation;
    const Traced traced = trace(launch(installation), {"-e", "trace=readlink,poll,execve"});
    EXPECT_EQ(traced.end.exit_status, 0) << traced.end.standard_error;
    int readlinks = 0;
    bool polled = false;
    for (const Call& call : launcher_calls(traced)) {
        polled = polled || call.name == "poll";
        if (call.name == "readlink") {
            ++readlinks;
            if (polled) {
                return readlinks;
            }
        }
    }
    ADD_FAILURE() << "no readlink after the poll in an untouched launch";
    return 0;
}

// A path of exactly `length` bytes for the launcher, inside `directory`, in components short
// enough for the file system.
void link_vorn_to_the_launcher(const Installation& installation) {
    fs::remove(installation.target());
    fs::create_symlink("vorn-cli", installation.target());
}

fs::path launcher_path_of_length(const fs::path& directory, std::size_t length) {
    const std::size_t name = std::string_view("/vorn-cli").size();
    // Nothing between the directory and the name, or a component of at least one byte.
    if (length != directory.string().size() + name &&
        length < directory.string().size() + std::string_view("/d").size() + name) {
        return {};
    }
    std::size_t padding = length - directory.string().size() - name;
    std::string nested;
    while (padding > 0) {
        const std::size_t piece = std::min<std::size_t>(padding - 1, 200);
        nested += "/" + std::string(piece, 'd');
        padding -= piece + 1;
    }
    return directory.string() + nested + "/vorn-cli";
}

}  // namespace vorn::testing
