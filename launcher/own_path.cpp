#include "own_path.hpp"

#include <cerrno>

#include "launch_road.hpp"
#include "system_calls.hpp"

namespace vorn {

Error own_path_error(int number) {
    if (number == ENOENT) {
        return SimpleError{NO_PROC_MESSAGE};
    }
    return OsError{number};
}

Failure read_long_own_path(Path& own, std::size_t size) {
    for (;; size *= 2) {
        const long count =
            sys::read_link(LINK_PATH, own.discard_and_reserve(target_capacity(size)), size);
        if (count < 0) {
            return own_path_error(static_cast<int>(-count));
        }
        if (static_cast<std::size_t>(count) < size) {
            own.fill(static_cast<std::size_t>(count));
            return std::nullopt;
        }
    }
}

}  // namespace vorn
