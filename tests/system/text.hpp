// Bytes and the texts they travel in: a file read whole, a word for the shell, strace's \x
// escapes and hex digits.
#pragma once

#include <filesystem>
#include <string>

namespace vorn::testing {

// The whole of a file, as bytes; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// `word` as one word of a shell command, whatever bytes it holds.
std::string shell_word(const std::string& word);

// Turns strace's \x escapes back into bytes.
std::string unescape(const std::string& quoted);

// Bytes from hex digits, two a byte, as the probe's report and binfmt_misc write them.
std::string unhex(const std::string& digits);

}  // namespace vorn::testing
