#include "standard_error.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "road/failure_texts.hpp"

namespace vorn {
namespace {

Failure write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(STDERR_FILENO, bytes.data(), bytes.size());
        if (written > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(written));
        } else if (written == 0) {
            return SimpleError{INCOMPLETE_WRITE};
        } else if (errno != EINTR) {
            return OsError{errno};
        }
    }
    return std::nullopt;
}

}  // namespace

Failure write_stderr(std::string_view bytes) {
    Failure failure = write_all(bytes);
    if (failure == Failure{OsError{EBADF}}) {
        return std::nullopt;
    }
    return failure;
}

void Line::add(std::string_view bytes) {
    const std::size_t room = CAPACITY - size_;
    // Every message the launcher writes fits, and add_file_name keeps a long file name to the
    // room there is; anything else is cut rather than written past the end.
    const std::size_t count = bytes.size() < room ? bytes.size() : room;
    std::memcpy(bytes_ + size_, bytes.data(), count);
    size_ += count;
}

}  // namespace vorn
