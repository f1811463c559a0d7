#include "script_fallback.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "coverage.hpp"

namespace vorn {
namespace {

constexpr std::size_t EXAMINED_BYTES = 80;

// An ELF file's first bytes. A file that begins with them, or that is a start of them, is an
// ELF binary cut short however few bytes are left, never a script: its header may hold no NUL
// before a line feed, and the shell would run whatever follows that line feed.
constexpr std::string_view ELF_MAGIC =
    "\x7f"
    "ELF";

bool starts_like_elf(std::string_view start) {
    return !start.empty() && (start.starts_with(ELF_MAGIC) || ELF_MAGIC.starts_with(start));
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

Kind kind_of(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Kind::unreadable;
    }
    char bytes[EXAMINED_BYTES];
    const ssize_t count = read(fd, bytes, sizeof bytes);
    close(fd);
    if (count < 0) {
        return Kind::unreadable;
    }
    const std::string_view start(bytes, static_cast<std::size_t>(count));
    return starts_like_elf(start) || nul_before_line_feed(start) ? Kind::binary : Kind::script;
}

Error run_as_script(const char* target, char** vector) {
    if (kind_of(target) != Kind::script) {
        return OsError{ENOEXEC};
    }
    flush_coverage();
    execvp(target, vector);
    return OsError{errno};
}

}  // namespace vorn
