// The stack trace names the main program's frames by the launcher's own path, which it takes from
// the record the launch road left, as the road read it: the trace reads no link of its own. Each
// case sets the record as the road leaves it at one of its stops, in this program, whose frames
// are the main program's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "road/launch_road.hpp"
#include "stack_trace.hpp"

namespace vorn {
namespace {

// The directory fragment a cut text leaves: a frame that shows it names no file.
constexpr char FRAGMENT = 'd';

// The road read a text that filled its whole buffer, which may have been cut: main was to read it
// again on the heap, and the record holds no own path.
void own_path_filled_the_buffer() {
    RoadRecord& record = road_record;
    record.target[0] = '/';
    std::memset(record.target + 1, FRAGMENT, ROAD_LINK_CAPACITY - 1);
    record.next_link_size = 2 * ROAD_LINK_CAPACITY;
    record.stopped_at = Stop::own_path_too_long;
}

// The road read `path` into its buffer and wrote the target path over it, then the exec failed.
void target_written_over(const std::string& path) {
    RoadRecord& record = road_record;
    path.copy(record.target, path.size());
    const Replacement replacement = plan_replacement(record.target, path.size());
    set_aside(record.own, record.target, path.size(), replacement.kept);
    apply_replacement(record.target, replacement, TARGET_NAME, TARGET_NAME_SIZE);
    record.stopped_at = Stop::exec;
}

TEST(StackTrace, TheMainProgramsFramesNameTheOwnPathTheRoadRead) {
    const struct {
        const char* description;
        std::function<void()> road;
        std::string file;  // a regular expression
    } cases[] = {
        {"an own path that fills the buffer names the launcher by its name",
         own_path_filled_the_buffer, "vorn-cli"},
        {"before the road ran", [] {}, "vorn-cli"},
        {"a name longer than the target's", [] { target_written_over("/opt/x/vorn-cli"); },
         "/opt/x/vorn-cli"},
        {"a name shorter than the target's", [] { target_written_over("/opt/x/v"); }, "/opt/x/v"},
        {"the longest text of the road's buffer",
         [] { target_written_over(std::string(ROAD_LINK_CAPACITY - 10, FRAGMENT) + "/vorn-cli"); },
         "\\.\\.\\.d+/vorn-cli"},
    };
    for (const auto& row : cases) {
        // An exit, not _exit: the coverage build writes its counters at the exit.
        const auto trace_and_end = [&row] {
            row.road();
            write_stack_trace();
            std::exit(0);
        };
        // The first frame lies in write_stack_trace, which is linked into this program, the main
        // one.
        EXPECT_EXIT(trace_and_end(), ::testing::ExitedWithCode(0),
                    "stack trace:\n  #0 " + row.file + "\\+0x[0-9a-f]+ build-id [0-9a-f]+\n")
            << row.description;
    }
}

}  // namespace
}  // namespace vorn
