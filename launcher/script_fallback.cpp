#include "script_fallback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "road/coverage.hpp"

namespace vorn {
namespace {

constexpr std::size_t EXAMINED_BYTES = 80;

// An ELF file's first bytes. A file that begins with them, or that is a start of them, is an
// ELF binary cut short however few bytes are left, never a script: its header may hold no NUL
// before a line feed, and the shell would run whatever follows that line feed.
constexpr std::string_view ELF_MAGIC =
    "\x7f"
    "ELF";

// This compares byte by byte: string_view's starts_with goes through substr, whose range check
// names the C++ library's exception machinery, which a link with link-time optimisation then pulls
// in.
bool starts_like_elf(std::string_view start) {
    const std::size_t count = start.size() < ELF_MAGIC.size() ? start.size() : ELF_MAGIC.size();
    return count > 0 && std::memcmp(start.data(), ELF_MAGIC.data(), count) == 0;
}

bool nul_before_line_feed(std::string_view start) {
    for (const char byte : start) {
        if (byte == '\n') {
            return false;
        }
        if (byte == '\0') {
            return true;
        }
    }
    return false;
}

}  // namespace

bool is_script(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    char bytes[EXAMINED_BYTES];
    const ssize_t count = read(fd, bytes, sizeof bytes);
    close(fd);
    if (count < 0) {
        return false;
    }
    const std::string_view start(bytes, static_cast<std::size_t>(count));
    return !starts_like_elf(start) && !nul_before_line_feed(start);
}

Error run_as_script(const char* target, char** vector) {
    if (!is_script(target)) {
        return OsError{ENOEXEC};
    }
    flush_coverage();
    execvp(target, vector);
    return OsError{errno};
}

}  // namespace vorn
