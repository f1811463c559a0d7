// A setuid start: the C library's secure-mode start-up runs before anything of the launcher, as
// it would for any setuid program, and the launch then goes on as usual.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>

#include "harness.hpp"

namespace vorn::testing {
namespace {
namespace fs = std::filesystem;

constexpr uid_t NOBODY = 65534;

TEST(SecureStart, TheCLibrarysSecureStartUpComesFirst) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root can make the launcher setuid root";
    }
    if (!can_become(NOBODY, NOBODY)) {
        GTEST_SKIP() << "the launcher cannot be started as another user here: setresuid to "
                        "65534 is refused (a user namespace that maps no other user)";
    }
    // The early start walks past the environment to find the auxiliary vector, which says that
    // the start is secure: however long the environment is, none included.
    const struct {
        const char* description;
        std::optional<std::vector<std::string>> environment;
    } cases[] = {
        {"the test's environment", std::nullopt},
        {"an empty environment", std::vector<std::string>{}},
        {"one variable", std::vector<std::string>{"A=1"}},
    };
    for (const auto& row : cases) {
        Installation installation;
        struct statvfs file_system;
        ASSERT_EQ(statvfs(installation.directory().c_str(), &file_system), 0);
        if ((file_system.f_flag & ST_NOSUID) != 0) {
            GTEST_SKIP() << installation.directory()
                         << " is on a file system mounted nosuid: no setuid start there";
        }
        fs::permissions(installation.directory(),
                        fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(installation.launcher(), fs::perms::set_uid | fs::perms::owner_all |
                                                     fs::perms::group_read | fs::perms::group_exec |
                                                     fs::perms::others_read |
                                                     fs::perms::others_exec);
        Start start = launch(installation, {"x"});
        start.environment = row.environment;
        start.closed_descriptors = {0};
        start.prepare = [] {
            if (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
                setresuid(NOBODY, NOBODY, NOBODY) != 0) {
                _exit(125);
            }
        };
        const End end = run(start);
        ASSERT_EQ(end.exit_status, 0) << row.description << ": " << end.standard_error;
        const Report report = installation.report();
        EXPECT_EQ(report.arguments, (std::vector<std::string>{installation.target().string(), "x"}))
            << row.description;
        // In secure mode the C library puts /dev/full on a closed standard input before main,
        // where the launcher would have put /dev/null, read-write.
        ASSERT_TRUE(report.descriptors.contains(0)) << row.description;
        EXPECT_EQ(report.descriptors.at(0).target, "/dev/full") << row.description;
        EXPECT_NE(report.descriptors.at(0).status_flags & O_ACCMODE, O_RDWR) << row.description;
    }
}

}  // namespace
}  // namespace vorn::testing
