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

Failure read_long_own_path(HeapPath& own, std::size_t size) {
    for (;; size *= 2) {
        own.bytes.reset(new char[target_capacity(size)]);
        const long count = sys::read_link(LINK_PATH, own.bytes.get(), size);
        if (count < 0) {
            return own_path_error(static_cast<int>(-count));
        }
        // A text that fills the buffer may have been cut: read it again into a larger one.
        if (static_cast<std::size_t>(count) < size) {
            own.size = static_cast<std::size_t>(count);
            return std::nullopt;
        }
    }
}

}  // namespace vorn
