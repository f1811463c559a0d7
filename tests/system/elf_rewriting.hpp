// Executables that the kernel refuses to run, made from the probe's bytes: another machine's, or
// cut short.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace vorn::testing {

// The probe's bytes with an ELF header that names another machine than this one, one that no
// binfmt_misc handler (such as qemu-user's) claims: the kernel refuses it with ENOEXEC.
std::string probe_for_another_machine();

// The first `size` bytes of the probe: an ELF file cut short.
std::string probe_cut_to(std::size_t size);

// Writes `bytes` to `path` as an executable file.
void write_executable(const std::filesystem::path& path, const std::string& bytes);

}  // namespace vorn::testing
