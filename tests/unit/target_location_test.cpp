#include "target_location.hpp"
#include "path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

struct Renaming {
    std::string path;
    std::string name;
    std::string expected;
};

std::string replaced(const Renaming& row) {
    Path path(row.path);
    replace_file_name(path, row.name);
    return std::string(path.view());
}

TEST(ReplaceFileName, FollowsTheRuleForEveryKindOfPath) {
    const Renaming rows[] = {
        // Link texts as the kernel writes them.
        {"/opt/x/vorn-cli", "vorn", "/opt/x/vorn"},
        {"/vorn-cli", "vorn", "/vorn"},
        {"/opt/x/vorn-cli (deleted)", "vorn", "/opt/x/vorn"},
        {"/opt/my dir/vorn-cli", "vorn", "/opt/my dir/vorn"},
        {"/opt/\xff/vorn-cli", "vorn", "/opt/\xff/vorn"},
        // Paths the kernel never writes.
        {"/opt/x/", "vorn", "/opt/vorn"},
        {"/opt/x/.", "vorn", "/opt/vorn"},
        {"/opt/x/..", "vorn", "/opt/x/../vorn"},
        {"/opt/x//vorn-cli", "vorn", "/opt/x/vorn"},
        {"/", "vorn", "/vorn"},
        {"vorn-cli", "vorn", "vorn"},
        {"./vorn-cli", "vorn", "./vorn"},
        {".", "vorn", "./vorn"},
        {"", "vorn", "vorn"},
        {"//x", "vorn", "/vorn"},
        {"./", "vorn", "./vorn"},
        {"..", "vorn", "../vorn"},
        {"a/b/././/", "vorn", "a/vorn"},
        {"././x", "vorn", "./vorn"},
        {"/a/.../b", "vorn", "/a/.../vorn"},
        {"/a/.hidden", "vorn", "/a/vorn"},
        {"/a/b/../", "vorn", "/a/b/../vorn"},
        // Names the launcher never passes.
        {"/opt/x/vorn-cli", "/etc/y", "/etc/y"},
        {"/opt/x/vorn-cli", "", "/opt/x/"},
        {"/opt/x/..", "", "/opt/x/../"},
    };
    for (const Renaming& row : rows) {
        EXPECT_EQ(replaced(row), row.expected)
            << "path \"" << row.path << "\", name \"" << row.name << "\"";
    }
}

TEST(ReplaceFileName, GrowsBeyondTheInlineBuffer) {
    const std::string directory = "/" + std::string(Path::INLINE_CAPACITY * 3, 'd');
    Path path(directory + "/vorn-cli");
    replace_file_name(path, TARGET_NAME);
    EXPECT_EQ(path.view(), directory + "/vorn");
    EXPECT_EQ(std::string(path.c_str()), directory + "/vorn");
}

TEST(Path, GrowsWithRoomForTheNulAfterItsBytes) {
    // A 511-byte link text whose file name is one byte: the directory and "vorn" fill a heap
    // buffer of exactly the bytes and the NUL, which the sanitizer build watches.
    Path path(std::string(509, 'd') + "/x");
    path.append("vorn");
    EXPECT_EQ(std::string(path.c_str()), std::string(509, 'd') + "/xvorn");
    Path grown;
    grown.append(std::string(Path::INLINE_CAPACITY - 1, 'a'));
    grown.append("b");
    EXPECT_EQ(std::string(grown.c_str()), std::string(Path::INLINE_CAPACITY - 1, 'a') + "b");
}

TEST(NamesItself, OnlyALauncherFileCalledVornIsItsOwnTarget) {
    const struct {
        std::string path;
        bool itself;
    } rows[] = {
        {"/opt/x/vorn", true},
        {"/opt/x/vorn-cli", false},
        {"/opt/vorn/vorn-cli", false},
        {"/opt/x/vornx", false},
        {"/vorn", true},
        {"/opt/x/vorn (deleted)", false},
        {"/opt/x/../vorn", true},
        {"/opt/x/..", false},
    };
    for (const auto& row : rows) {
        const Replacement replacement = plan_replacement(row.path.data(), row.path.size());
        EXPECT_EQ(names_itself(row.path.data(), row.path.size(), replacement), row.itself)
            << row.path;
    }
}

}  // namespace
}  // namespace vorn
