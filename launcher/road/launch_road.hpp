// The launch road: every step from the start of the process to the hand-over of its image to
// vorn, written once for both ways in. The early start runs it before the C library starts;
// main runs it where there is no early start. When a step fails, the road stops and records
// where and why, and main goes on from there with the C library's help.
#pragma once

#include <cstddef>

#include "road/target_location.hpp"

namespace vorn {

// The launcher's argument vector as the kernel laid it out: `vector[count]` is null. Slot 0, the
// name the launcher was started by, is passed to no one, so it is free for the target path and
// the rest of the vector is passed on as it stands, without a copy. Slot 0 changes three times:
// the road writes the target path there before the hand-over (target_arguments); when the
// hand-over or the exec fails, the road puts the name back, so that the C library's start, which
// runs after the road stops, finds the vector as the kernel laid it out; and main writes the target
// path there again for the one exec it makes itself, a script's through /bin/sh (launch.cpp).
struct Arguments {
    int count;
    char** vector;
};

// The road is handed what it starts from rather than finding it, since each way in finds it
// elsewhere: the early start reads it off the initial stack, main gets it from the C library.
struct Start {
    Arguments arguments;
    char* const* environment;
    // AT_EXECFN: the file name the kernel was given for this exec.
    const char* executed_as = nullptr;
};

// The road cannot report a failure itself, since the C library may not have started: it leaves
// main the step it stopped at, and main reports from there or goes on where the road could not.
enum class Stop : unsigned char {
    not_run,               // it has not run: main runs it
    standard_descriptors,  // a closed standard descriptor could not be repaired
    own_path,              // "/proc/self/exe" could not be read
    own_path_too_long,     // its text does not fit the road's buffer: main reads it on the heap
    own_path_relative,     // its text does not begin with "/": no directory to look in
    self_target,           // the target path leads back to this launcher
    hand_over,             // SIGPIPE could not be set back to its default action
    exec,                  // the kernel refused to execute the target
};

// The longest link text the road reads into its own buffer; every path the kernel hands out on
// x86_64 fits.
inline constexpr std::size_t ROAD_LINK_CAPACITY = 4096;

// Returns the room a link text of `size` bytes needs to become the target path in place, with the
// bytes that the target name overwrites kept aside from it (set_aside).
constexpr std::size_t target_capacity(std::size_t size) {
    return size + OVERWRITTEN_SIZE;
}

struct RoadRecord {
    Stop stopped_at;
    int error;                   // the errno of the failed step, when it has one
    std::size_t next_link_size;  // the size of the own path's next read
    OwnPath own;                 // the own path once read whole, in `target` or on main's heap
    char target[target_capacity(ROAD_LINK_CAPACITY)];  // the own path, then the target path
};

// OwnPathRoom is the room for the own path: `bytes` holds target_capacity(capacity) bytes, a link
// text of up to `capacity` bytes and the target path that takes its place.
struct OwnPathRoom {
    char* bytes;
    std::size_t capacity;
};

// The record the road leaves for main. It is the one piece of state that crosses from the early
// start into the C library's start, so it has to live outside any stack frame; the kernel hands
// it over zeroed, which reads as Stop::not_run. Hidden, it is reached relative to the code that
// uses it, with no table of addresses that a position-independent launcher relocates only once
// the C library starts.
[[gnu::visibility("hidden")]] extern RoadRecord road_record;

// Runs the whole road, with the record's buffer as the room for the own path. Returns only when
// it stopped; `record` says where.
void run_road(RoadRecord& record, const Start& start);

// The road from the read of the launcher's own path on: reads it into `room`, first with the
// record's next_link_size bytes, doubling them until the text fits, then goes on to the
// hand-over. Returns only when it stopped; at Stop::own_path_too_long when a text of the room's
// capacity did not fit either, with the size to read with next in next_link_size.
void read_own_path_and_launch(RoadRecord& record, OwnPathRoom room, const Start& start);

// Returns the target's argument vector: the launcher's own, with the target path in slot 0, or the
// target path alone in `spare` when the launcher was given no entries at all.
char** target_arguments(Arguments arguments, char* target, char* (&spare)[2]);

}  // namespace vorn
