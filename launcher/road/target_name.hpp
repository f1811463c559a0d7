// TARGET_NAME is the one name the launcher knows: the file it starts, and what its failure line
// calls it.
#pragma once

#include <cstddef>

namespace vorn {

inline constexpr char TARGET_NAME[] = "vorn";
inline constexpr std::size_t TARGET_NAME_SIZE = sizeof TARGET_NAME - 1;

}  // namespace vorn
