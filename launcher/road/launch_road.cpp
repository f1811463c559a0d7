#include "road/launch_road.hpp"

#include "road/coverage.hpp"
#include "road/process_state.hpp"
#include "road/system_calls.hpp"

namespace vorn {

RoadRecord road_record;

namespace {

void stop(RoadRecord& record, Stop where, int error = 0) {
    record.stopped_at = where;
    record.error = error;
}

// The file this process was executed by, as the kernel was given it, is the target path: a
// link or a second name of the launcher called "vorn" leads back here, and executing it would
// start this very launcher again, endlessly.
bool leads_back(const char* target, const char* executed_as) {
    // The kernel always passes AT_EXECFN.
    return executed_as != nullptr && same_bytes(target, executed_as);  // GCOVR_EXCL_BR_LINE
}

void hand_over_and_execute(RoadRecord& record, char* target, const Start& start) {
    if (leads_back(target, start.executed_as)) {
        stop(record, Stop::self_target);
        return;
    }
    const Arguments arguments = start.arguments;
    // Slot 0 goes back as the kernel gave it when the hand-over or the exec fails (Arguments).
    // Linux 5.18 and later give a vector without entries one empty entry, so only an older
    // kernel gives a count of zero.
    char* const own_argument =
        arguments.count > 0 ? arguments.vector[0] : nullptr;  // GCOVR_EXCL_BR_LINE
    char* spare[2];
    char** const vector = target_arguments(arguments, target, spare);
    if (const int error = hand_over()) {
        stop(record, Stop::hand_over, error);
    } else {
        flush_coverage();
        stop(record, Stop::exec, sys::error_of(sys::execute(target, vector, start.environment)));
    }
    if (vector == arguments.vector) {  // GCOVR_EXCL_BR_LINE: a count of zero, as above
        arguments.vector[0] = own_argument;
    }
}

// Runs the road from the launcher's own path, `size` bytes at `own` with room for
// target_capacity(size), to the hand-over.
void launch_from(RoadRecord& record, char* own, std::size_t size, const Start& start) {
    // The kernel's text always begins with "/"; a sandbox that answers the read itself may give
    // an empty or relative one, and a target path without its "/" would be looked for in the
    // working directory.
    if (size == 0 || own[0] != '/') {
        set_aside(record.own, own, size, size);
        stop(record, Stop::own_path_relative);
        return;
    }
    const Replacement replacement = plan_replacement(own, size);
    set_aside(record.own, own, size, replacement.kept);
    if (names_itself(own, size, replacement)) {
        stop(record, Stop::self_target);
        return;
    }
    apply_replacement(own, replacement, TARGET_NAME, TARGET_NAME_SIZE);
    hand_over_and_execute(record, own, start);
}

// Reads the own path, first with `size` bytes, doubling them while the text fills the buffer and
// the room has space for more, and goes on from there.
void read_and_launch(RoadRecord& record, std::size_t size, OwnPathRoom room, const Start& start) {
    // A text that fills the buffer may have been cut: read it again with twice the room.
    for (; size <= room.capacity; size *= 2) {
        const long count = sys::read_link(LINK_PATH, room.bytes, size);
        if (count < 0) {
            stop(record, Stop::own_path, sys::error_of(count));
            return;
        }
        if (static_cast<std::size_t>(count) < size) {
            launch_from(record, room.bytes, static_cast<std::size_t>(count), start);
            return;
        }
    }
    record.next_link_size = size;
    stop(record, Stop::own_path_too_long);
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

void read_own_path_and_launch(RoadRecord& record, OwnPathRoom room, const Start& start) {
    read_and_launch(record, record.next_link_size, room, start);
}

void run_road(RoadRecord& record, const Start& start) {
    if (const int error = ensure_standard_descriptors()) {
        stop(record, Stop::standard_descriptors, error);
        return;
    }
    ignore_sigpipe();
    read_and_launch(record, INITIAL_LINK_BUFFER_SIZE, {record.target, ROAD_LINK_CAPACITY}, start);
}

}  // namespace vorn
