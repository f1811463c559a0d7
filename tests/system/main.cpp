// The entry point of every test executable, unit and system alike. Whoever starts the tests may
// have left signals ignored or blocked (a shell's `trap '' CHLD`, nohup, some service managers,
// a debugger's mask) and standard descriptors closed (`system_tests <&-`). With SIGCHLD ignored
// the kernel reaps every child at once, and neither a test nor GoogleTest's death tests could
// learn how a child ended; a blocked SIGTRAP would stop single-stepping; a closed descriptor
// would be the next one a test opens. All of that goes back to a plain state before any test
// runs; what the launcher itself is given, the harness sets up in each child.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <iostream>
#include <string_view>

#include "default_dispositions.hpp"
#include "labels.hpp"

namespace {

void reset_signals() {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    default_every_disposition();
}

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) < 0) {
            const int opened = open("/dev/null", O_RDWR);
            if (opened >= 0 && opened != fd) {
                dup2(opened, fd);
                close(opened);
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // ctest reads each test's labels from this list when it reads the tests (labels.cmake).
    if (argc == 2 && std::string_view(argv[1]) == "--list-labels") {
        vorn::testing::list_labels(std::cout);
        return 0;
    }
    reset_signals();
    open_closed_standard_descriptors();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
