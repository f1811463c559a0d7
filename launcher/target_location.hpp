// Where the target lies: the file "vorn" beside the launcher's own executable file.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"
#include "path.hpp"

namespace vorn {

inline constexpr std::string_view TARGET_NAME = "vorn";
inline constexpr const char* LINK_PATH = "/proc/self/exe";
inline constexpr std::size_t INITIAL_LINK_BUFFER_SIZE = 256;
inline constexpr std::string_view NO_PROC_MESSAGE =
    "no /proc/self/exe available. Is /proc mounted?";
inline constexpr std::string_view SELF_TARGET_MESSAGE = "target is the launcher itself";

// Fills `target` with the path of "vorn" in the directory of the launcher's own file. Refuses a
// launcher file that is itself named "vorn": launching it would start the launcher again and
// again.
Failure locate_target(Path& target);

// Fills `own` with the text of the link "/proc/self/exe", however long.
Failure read_own_path(Path& own);

// Puts `name` in place of the final component of `path` when that is an ordinary name, and
// after the path otherwise. The root and a leading "." always stay.
void replace_file_name(Path& path, std::string_view name);

}  // namespace vorn
