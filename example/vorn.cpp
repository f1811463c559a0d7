// Prints what it was started with, to show what the launcher hands over.
#include <unistd.h>

#include <climits>
#include <cstdio>

int main(int argc, char** argv) {
    char directory[PATH_MAX];
    std::printf("vorn example target, pid %ld\n", static_cast<long>(getpid()));
    std::printf("working directory: %s\n", getcwd(directory, sizeof directory) ? directory : "?");
    for (int i = 0; i < argc; ++i) {
        std::printf("argv[%d]: %s\n", i, argv[i]);
    }
    return 0;
}
