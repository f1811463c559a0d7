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

// Puts `name` into `path` as planned, with a NUL after it, and returns the new size. `path` has
// room for its size, a separator, the name and the NUL.
std::size_t apply_replacement(char* path, Replacement replacement, const char* name,
                              std::size_t name_size);

// Whether two NUL-terminated byte strings are equal.
bool same_bytes(const char* first, const char* second);

}  // namespace vorn
