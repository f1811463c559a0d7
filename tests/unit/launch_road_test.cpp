#include "road/launch_road.hpp"

#include <gtest/gtest.h>

#include <cstddef>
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

TEST(OwnPathRead, DoublesTheSizeUntilTheTextFitsAndStopsWhereTheRoomEnds) {
    // This test program's own path is longer than 4 bytes: each read fills its buffer, and the
    // next reads twice the bytes, until the room has no more. The road stops there, before any
    // step that follows the read, with the size main reads with next.
    const struct {
        std::size_t first;
        std::size_t capacity;
        std::size_t next;
    } rows[] = {
        {1, 0, 1},
        {1, 4, 8},
        {3, 12, 24},
    };
    for (const auto& row : rows) {
        std::vector<char> own(target_capacity(row.capacity));
        RoadRecord record{};
        record.next_link_size = row.first;
        char* no_arguments[] = {nullptr};
        read_own_path_and_launch(record, {own.data(), row.capacity},
                                 {{0, no_arguments}, no_arguments, nullptr});
        EXPECT_EQ(record.stopped_at, Stop::own_path_too_long) << "room of " << row.capacity;
        EXPECT_EQ(record.next_link_size, row.next) << "room of " << row.capacity;
    }
}

}  // namespace
}  // namespace vorn
