#include "own_path.hpp"

#include <cerrno>

#include "road/failure_texts.hpp"

namespace vorn {

Error own_path_error(int number) {
    if (number == ENOENT) {
        return SimpleError{NO_PROC_MESSAGE};
    }
    return OsError{number};
}

}  // namespace vorn
