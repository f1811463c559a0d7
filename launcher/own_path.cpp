/*
 * Turns ENOENT into a fixed message and keeps other numbers as they are.
 */
#include "own_path.hpp"

#include <cerrno>

namespace vorn {

Error own_path_error(int number) {
    if (number == ENOENT) {
        return SimpleError{NO_PROC_MESSAGE};
    }
    return OsError{number};
}

}  // namespace vorn
