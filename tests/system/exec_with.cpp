// exec-with [-c FD]... [-n SOFT_LIMIT] [-f SOFT_LIMIT] -- PROGRAM ARGV0 [ARG]...
// Closes the descriptors, lowers the soft limit of descriptors (-n) or of the file size (-f),
// then executes PROGRAM with the given argument vector. It lets a tracer start the launcher in a
// state the tracer itself could not work in. Statically linked, so that it opens, polls and
// duplicates nothing of its own.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    int at = 1;
    for (; at < argc && std::strcmp(argv[at], "--") != 0; at += 2) {
        if (at + 1 >= argc) {
            return 125;
        }
        if (std::strcmp(argv[at], "-c") == 0) {
            close(std::atoi(argv[at + 1]));
        } else if (std::strcmp(argv[at], "-n") == 0 || std::strcmp(argv[at], "-f") == 0) {
            const int resource = argv[at][1] == 'n' ? RLIMIT_NOFILE : RLIMIT_FSIZE;
            rlimit limit;
            getrlimit(resource, &limit);
            limit.rlim_cur = std::strtoul(argv[at + 1], nullptr, 10);
            if (setrlimit(resource, &limit) != 0) {
                return 125;
            }
        } else {
            return 125;
        }
    }
    if (at + 2 >= argc) {
        return 125;
    }
    execv(argv[at + 1], argv + at + 2);
    return 127;
}
