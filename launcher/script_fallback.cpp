#include "script_fallback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace vorn {
namespace {

constexpr std::size_t EXAMINED_BYTES = 80;

}  // namespace

bool looks_binary(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char start[EXAMINED_BYTES];
    const ssize_t count = read(fd, start, sizeof start);
    close(fd);
    for (ssize_t i = 0; i < count && start[i] != '\n'; ++i) {
        if (start[i] == '\0') {
            return true;
        }
    }
    return false;
}

Error run_as_script(const char* target, char** vector) {
    if (looks_binary(target)) {
        return OsError{ENOEXEC};
    }
    execvp(target, vector);
    return OsError{errno};
}

}  // namespace vorn
