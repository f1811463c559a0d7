// The launcher's own path, where the launch road could not read it: what a failed read reports,
// and the room on the heap for a text too long for the road's own buffer.
#pragma once

#include <memory>
#include <string_view>

#include "error.hpp"
#include "launch_road.hpp"

namespace vorn {

inline constexpr std::string_view NO_PROC_MESSAGE =
    "no /proc/self/exe available. Is /proc mounted?";

// What a failed read of "/proc/self/exe" reports: without /proc there is no number worth
// showing, only the likely cause.
Error own_path_error(int number);

// The heap's room for the link text: each size asked for replaces the last, and `bytes` holds
// what the road read last.
struct HeapPath {
    std::unique_ptr<char[]> bytes;
};

LinkRoom heap_room(HeapPath& own);

}  // namespace vorn
