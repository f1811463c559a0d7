// The system tests' entry point. Whoever starts the tests may have SIGCHLD ignored (a shell's
// `trap '' CHLD`, some service managers): the kernel then reaps every child at once, and no test
// could learn how a launch ended. The default action comes back before any test runs; what the
// launcher itself is given, the harness sets up in each child.
#include <gtest/gtest.h>
#include <signal.h>

int main(int argc, char** argv) {
    signal(SIGCHLD, SIG_DFL);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
