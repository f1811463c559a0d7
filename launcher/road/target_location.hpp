// Where the target lies: the file "vorn" beside the launcher's own executable file, which the
// link "/proc/self/exe" names. Runs on the launch road, before or after the C library has
// started, so it works on plain bytes.
#pragma once

#include <cstddef>

#include "road/target_name.hpp"

namespace vorn {

inline constexpr char LINK_PATH[] = "/proc/self/exe";
inline constexpr std::size_t INITIAL_LINK_BUFFER_SIZE = 256;

// How a path changes when a name takes the place of its final component: keep its first `kept`
// bytes, add a "/" if `separator`, then the name.
struct Replacement {
    std::size_t kept;
    bool separator;
};

// The final component is the last piece that is neither empty nor "."; when it is an ordinary
// name, it goes, with the separators and "." pieces before it. The root and a leading "." always
// stay. A path whose final component is "..", or that has none, keeps everything.
Replacement plan_replacement(const char* path, std::size_t size);

// Whether applying `replacement` with the target's name gives `path` back: the launcher's own
// file is itself named "vorn", and launching it would start the launcher again.
bool names_itself(const char* path, std::size_t size, Replacement replacement);

// The bytes the target path overwrites begin where the replacement keeps the path's bytes no more:
// the separator, the target name and its NUL take no more than these.
inline constexpr std::size_t OVERWRITTEN_SIZE = 8;
static_assert(OVERWRITTEN_SIZE >= 1 + TARGET_NAME_SIZE + 1);
static_assert(OVERWRITTEN_SIZE == 8, "set_aside copies eight bytes");

// The own path once the target path has taken its place: where it lies, its size, and the bytes
// that the target name overwrote, from `overwritten_at` on. The road keeps them because the own
// path is read only once and the stack trace of a later failure names the launcher's file by it.
// `bytes` is null while the own path has not been read whole.
struct OwnPath {
    char* bytes;
    std::size_t size;
    std::size_t overwritten_at;
    char overwritten[OVERWRITTEN_SIZE];
};

// Records `path` of `size` bytes as the own path and keeps the bytes from `at` on that a
// replacement there overwrites. `path` has room for `at` + OVERWRITTEN_SIZE bytes.
inline void set_aside(OwnPath& own, char* path, std::size_t size, std::size_t at) {
    // Byte by byte, written out: a loop costs an unoptimised build a count and a test a byte,
    // and a copy of the C library's kind (memcpy) is a call of it on a machine that cannot load
    // a word from any address.
    const char* from = path + at;
    own.overwritten[0] = from[0];
    own.overwritten[1] = from[1];
    own.overwritten[2] = from[2];
    own.overwritten[3] = from[3];
    own.overwritten[4] = from[4];
    own.overwritten[5] = from[5];
    own.overwritten[6] = from[6];
    own.overwritten[7] = from[7];
    own.bytes = path;
    own.size = size;
    own.overwritten_at = at;
}

// Writes the bytes that set_aside kept back over the target path, which gives the own path again.
void put_back(const OwnPath& own);

// Puts `name` into `path` as planned, with a NUL after it, and returns the new size. `path` has
// room for its size, a separator, the name and the NUL. Inline, so that the road's one call
// writes its constant name as plain stores rather than through a loop for any name.
inline std::size_t apply_replacement(char* path, Replacement replacement, const char* name,
                                     std::size_t name_size) {
    std::size_t size = replacement.kept;
    if (replacement.separator) {
        path[size++] = '/';
    }
    for (std::size_t i = 0; i < name_size; ++i) {
        path[size++] = name[i];
    }
    path[size] = '\0';
    return size;
}

// Whether two NUL-terminated byte strings are equal.
bool same_bytes(const char* first, const char* second);

}  // namespace vorn
