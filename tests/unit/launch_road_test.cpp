#include "launch_road.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {
namespace {

// The vector the target gets, as strings, for a launcher started with `given` (count and
// entries); slot 0 of a non-empty vector is the launcher's own name.
std::vector<std::string> target_vector(int count, std::vector<char*> given) {
    char target[] = "/opt/x/vorn";
    given.push_back(nullptr);
    char* spare[2];
    char** vector = target_arguments({count, given.data()}, target, spare);
    std::vector<std::string> strings;
    for (; *vector != nullptr; ++vector) {
        strings.emplace_back(*vector);
    }
    return strings;
}

TEST(TargetArguments, TheTargetPathTakesSlotZeroAndTheRestPassesAsItStands) {
    char name[] = "vorn-cli", empty[] = "", x[] = "x", odd[] = "\xff";
    const struct {
        const char* description;
        int count;
        std::vector<char*> given;
        std::vector<std::string> expected;
    } rows[] = {
        {"no entries at all", 0, {}, {"/opt/x/vorn"}},
        {"the name alone", 1, {name}, {"/opt/x/vorn"}},
        {"an empty name, as Linux gives for no entries", 1, {empty}, {"/opt/x/vorn"}},
        {"arguments", 3, {name, empty, x}, {"/opt/x/vorn", "", "x"}},
        {"bytes valid in no encoding", 2, {name, odd}, {"/opt/x/vorn", "\xff"}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(target_vector(row.count, row.given), row.expected) << row.description;
    }
}

}  // namespace
}  // namespace vorn
