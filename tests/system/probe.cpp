// The probe target: installed as "vorn" beside the launcher, it writes everything it received to
// the file "report" in its own directory, then exits with PROBE_EXIT_STATUS (0 when unset).
// It writes through plain descriptors only, since it may start with any of them closed.
#include <dirent.h>
#include <fcntl.h>
#include <linux/kcmp.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

extern char** environ;

namespace {

std::string hex(std::string_view bytes) {
    std::string out;
    for (unsigned char byte : bytes) {
        out += "0123456789abcdef"[byte >> 4];
        out += "0123456789abcdef"[byte & 15];
    }
    return out;
}

std::string link_text(const char* link) {
    char buffer[PATH_MAX];
    const ssize_t count = readlink(link, buffer, sizeof buffer);
    return count < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(count));
}

std::string file_text(const char* name) {
    std::string text;
    const int fd = open(name, O_RDONLY | O_CLOEXEC);
    char buffer[4096];
    for (ssize_t count; fd >= 0 && (count = read(fd, buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(count));
    }
    close(fd);
    return text;
}

// "SigIgn:\t0000000000001000" and its like, from /proc/self/status.
std::string status_field(const std::string& status, std::string_view field) {
    const std::size_t at = status.find(std::string(field) + ":\t");
    if (at == std::string::npos) {
        return "?";
    }
    const std::size_t start = at + field.size() + 2;
    return status.substr(start, status.find('\n', start) - start);
}

void describe_descriptors(std::string& report) {
    DIR* directory = opendir("/proc/self/fd");
    if (directory == nullptr) {
        return;
    }
    while (const dirent* entry = readdir(directory)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == dirfd(directory)) {
            continue;
        }
        const std::string link = "/proc/self/fd/" + std::string(entry->d_name);
        report += "fd " + std::to_string(fd) + " " + std::to_string(fcntl(fd, F_GETFL)) + " " +
                  std::to_string(fcntl(fd, F_GETFD)) + " " + hex(link_text(link.c_str())) + "\n";
    }
    closedir(directory);
}

// "shared 1 2" when descriptors 1 and 2 share one open file description.
void describe_sharing(std::string& report) {
    for (int first = 0; first <= 2; ++first) {
        for (int second = first + 1; second <= 2; ++second) {
            if (syscall(SYS_kcmp, getpid(), getpid(), KCMP_FILE, first, second) == 0) {
                report += "shared " + std::to_string(first) + " " + std::to_string(second) + "\n";
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The launcher may have been started under a descriptor limit that leaves no room for the
    // report; the probe lifts its own soft limit.
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    std::string report = "pid " + std::to_string(getpid()) + "\n";
    char directory[PATH_MAX];
    report += "cwd " + hex(getcwd(directory, sizeof directory) ? directory : "") + "\n";
    for (int i = 0; i < argc; ++i) {
        report += "arg " + hex(argv[i]) + "\n";
    }
    for (char** variable = environ; *variable != nullptr; ++variable) {
        report += "env " + hex(*variable) + "\n";
    }
    describe_descriptors(report);
    describe_sharing(report);
    const std::string status = file_text("/proc/self/status");
    report += "sigign " + status_field(status, "SigIgn") + "\n";
    report += "sigblk " + status_field(status, "SigBlk") + "\n";

    std::string own = link_text("/proc/self/exe");
    const std::string path = own.substr(0, own.rfind('/')) + "/report";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, report.data(), report.size()) != static_cast<ssize_t>(report.size())) {
        return 99;
    }
    close(fd);
    const char* status_wanted = std::getenv("PROBE_EXIT_STATUS");
    return status_wanted != nullptr ? std::atoi(status_wanted) : 0;
}
