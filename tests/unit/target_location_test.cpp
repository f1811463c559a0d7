#include "road/target_location.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "road/launch_road.hpp"

namespace vorn {
namespace {

// The path with `name` in place of its final component, made the way the launch road makes it:
// in a heap buffer of exactly the room the road gives a link text of that size, so that the
// sanitizer build sees every byte written beyond it.
std::string replaced(const std::string& path, const std::string& name = TARGET_NAME) {
    std::unique_ptr<char[]> buffer(new char[target_capacity(path.size())]);
    path.copy(buffer.get(), path.size());
    const Replacement replacement = plan_replacement(buffer.get(), path.size());
    const std::size_t size = apply_replacement(buffer.get(), replacement, name.data(), name.size());
    EXPECT_EQ(buffer[size], '\0') << path;
    return {buffer.get(), size};
}

TEST(ReplaceFileName, FollowsTheRuleForEveryKindOfPath) {
    const struct {
        std::string path, expected;
    } rows[] = {
        // Link texts as the kernel writes them.
        {"/opt/x/vorn-cli", "/opt/x/vorn"},
        {"/vorn-cli", "/vorn"},
        {"/opt/x/vorn-cli (deleted)", "/opt/x/vorn"},
        {"/opt/my dir/vorn-cli", "/opt/my dir/vorn"},
        {"/opt/\xff/vorn-cli", "/opt/\xff/vorn"},
        // Paths the kernel never writes.
        {"/opt/x/", "/opt/vorn"},
        {"/opt/x/.", "/opt/vorn"},
        {"/opt/x/..", "/opt/x/../vorn"},
        {"/opt/x//vorn-cli", "/opt/x/vorn"},
        {"/", "/vorn"},
        {"vorn-cli", "vorn"},
        {"./vorn-cli", "./vorn"},
        {".", "./vorn"},
        {"", "vorn"},
        {"//x", "/vorn"},
        {"./", "./vorn"},
        {"..", "../vorn"},
        {"a/b/././/", "a/vorn"},
        {"././x", "./vorn"},
        {"/a/.../b", "/a/.../vorn"},
        {"/a/.hidden", "/a/vorn"},
        // Two-byte names that are not "..".
        {"/a/ab", "/a/vorn"},
        {"/a/.b", "/a/vorn"},
        {"/a/b/../", "/a/b/../vorn"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(replaced(row.path), row.expected) << "path \"" << row.path << "\"";
    }
}

TEST(ReplaceFileName, AnEmptyNameLeavesTheSeparator) {
    EXPECT_EQ(replaced("/opt/x/vorn-cli", ""), "/opt/x/");
    EXPECT_EQ(replaced("/opt/x/..", ""), "/opt/x/../");
}

TEST(ReplaceFileName, TheTargetPathFitsTheRoomOfTheLinkTextItComesFrom) {
    // The longest texts each buffer size can hold, with the longest results: a one-byte file
    // name, and a final ".." after which "/vorn" is appended.
    for (const std::size_t size :
         {INITIAL_LINK_BUFFER_SIZE, ROAD_LINK_CAPACITY, std::size_t{8192}}) {
        const std::string directory(size - 3, 'd');
        EXPECT_EQ(replaced(directory + "/x"), directory + "/vorn");
        const std::string parent(size - 4, 'd');
        EXPECT_EQ(replaced(parent + "/.."), parent + "/../vorn");
    }
}

// The own path back from the target path that took its place, made as the road and the stack
// trace make it, in a heap buffer of exactly the room the road gives a link text of that size.
std::string put_back_after_replacement(const std::string& path) {
    std::unique_ptr<char[]> buffer(new char[target_capacity(path.size())]);
    path.copy(buffer.get(), path.size());
    const Replacement replacement = plan_replacement(buffer.get(), path.size());
    OwnPath own;
    set_aside(own, buffer.get(), path.size(), replacement.kept);
    apply_replacement(buffer.get(), replacement, TARGET_NAME, TARGET_NAME_SIZE);
    put_back(own);
    EXPECT_EQ(own.bytes, buffer.get()) << path;
    EXPECT_EQ(own.size, path.size()) << path;
    return {buffer.get(), path.size()};
}

TEST(ReplaceFileName, TheOverwrittenBytesPutBackGiveTheOwnPathAgain) {
    // Names longer and shorter than the target name, the root's, a final ".." after which the
    // name is appended beyond the text, and the longest texts of each room, whose kept bytes
    // reach its end.
    std::vector<std::string> paths = {
        "/opt/x/vorn-cli",  "/vorn-cli", "/opt/x/v", "/v", "/opt/x/vorn-cli (deleted)",
        "/opt/x//vorn-cli", "/opt/x/..", "/opt/x/",  "/",  "/opt/x/a-name-longer-than-eight",
    };
    for (const std::size_t size :
         {INITIAL_LINK_BUFFER_SIZE, ROAD_LINK_CAPACITY, std::size_t{8192}}) {
        paths.push_back(std::string(size - 3, 'd') + "/x");
        paths.push_back(std::string(size - 4, 'd') + "/..");
        paths.push_back(std::string(size - 10, 'd') + "/vorn-cli");
    }
    for (const std::string& path : paths) {
        EXPECT_EQ(put_back_after_replacement(path), path) << "path \"" << path << "\"";
    }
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
