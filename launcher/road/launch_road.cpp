#include "road/launch_road.hpp"

#include "road/coverage.hpp"
#include "road/process_state.hpp"
#include "road/system_calls.hpp"

namespace vorn {

RoadRecord road_record;

namespace {

void stop(RoadRecord& record, Stop where, long result = 0) {
    record.stopped_at = where;
    record.error = static_cast<int>(-result);
}

// The file this process was executed by, as the kernel was given it, is the target path: a
// link or a second name of the launcher called "vorn" leads back here, and executing it would
// start this very launcher again, endlessly.
bool leads_back(const char* target, const char* executed_as) {
    // The kernel always passes AT_EXECFN.
    return executed_as != nullptr && same_bytes(target, executed_as);  // GCOVR_EXCL_BR_LINE
}

void hand_over_and_execute(RoadRecord& record, char* target, Arguments arguments,
                           char* const* environment, const char* executed_as) {
    if (leads_back(target, executed_as)) {
        return stop(record, Stop::self_target);
    }
    // Slot 0 goes back as the kernel gave it when the road stops, for the C library's start.
    // The tests of an empty argument vector launch successfully: none stops after this.
    char* const own_argument =
        arguments.count > 0 ? arguments.vector[0] : nullptr;  // GCOVR_EXCL_BR_LINE
    char* spare[2];
    char** const vector = target_arguments(arguments, target, spare);
    if (const long failed = hand_over()) {
        stop(record, Stop::hand_over, failed);
    } else {
        flush_coverage();
        stop(record, Stop::exec, sys::execute(target, vector, environment));
    }
    if (vector == arguments.vector) {  // GCOVR_EXCL_BR_LINE: as own_argument above
        arguments.vector[0] = own_argument;
    }
}

// The road from the launcher's own path, `size` bytes at `own` with room for
// target_capacity(size), to the hand-over.
void launch_from(RoadRecord& record, char* own, std::size_t size, Arguments arguments,
                 char* const* environment, const char* executed_as) {
    // The kernel's text always begins with "/"; a sandbox that answers the read itself may give
    // an empty or relative one, and a target path without its "/" would be looked for in the
    // working directory.
    if (size == 0 || own[0] != '/') {
        return stop(record, Stop::own_path_relative);
    }
    const Replacement replacement = plan_replacement(own, size);
    if (names_itself(own, size, replacement)) {
        return stop(record, Stop::self_target);
    }
    apply_replacement(own, replacement, TARGET_NAME, TARGET_NAME_SIZE);
    hand_over_and_execute(record, own, arguments, environment, executed_as);
}

}  // namespace

char** target_arguments(Arguments arguments, char* target, char* (&spare)[2]) {
    if (arguments.count > 0) {
        arguments.vector[0] = target;
        return arguments.vector;
    }
    spare[0] = target;
    spare[1] = nullptr;
    return spare;
}

void read_own_path_and_launch(RoadRecord& record, std::size_t size, char* own, std::size_t capacity,
                              Arguments arguments, char* const* environment,
                              const char* executed_as) {
    // A text that fills the buffer may have been cut: read it again with twice the room.
    for (; size <= capacity; size *= 2) {
        const long count = sys::read_link(LINK_PATH, own, size);
        if (count < 0) {
            return stop(record, Stop::own_path, count);
        }
        if (static_cast<std::size_t>(count) < size) {
            return launch_from(record, own, static_cast<std::size_t>(count), arguments, environment,
                               executed_as);
        }
    }
    record.next_link_size = size;
    return stop(record, Stop::own_path_too_long);
}

void run_road(RoadRecord& record, Arguments arguments, char* const* environment,
              const char* executed_as) {
    if (const long failed = ensure_standard_descriptors()) {
        return stop(record, Stop::standard_descriptors, failed);
    }
    ignore_sigpipe();
    read_own_path_and_launch(record, INITIAL_LINK_BUFFER_SIZE, record.target, ROAD_LINK_CAPACITY,
                             arguments, environment, executed_as);
}

}  // namespace vorn
