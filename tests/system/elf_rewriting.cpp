#include "elf_rewriting.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "text.hpp"

namespace vorn::testing {
namespace fs = std::filesystem;

namespace {

// A binfmt_misc handler that matches by magic: `magic` at `offset`, compared under `mask`.
struct MagicHandler {
    std::size_t offset = 0;
    std::string magic;
    std::string mask;
    bool claims(const std::string& bytes) const {
        if (bytes.size() < offset + magic.size()) {
            return false;
        }
        for (std::size_t i = 0; i < magic.size(); ++i) {
            const char under = i < mask.size() ? mask[i] : '\xff';
            if ((bytes[offset + i] & under) != (magic[i] & under)) {
                return false;
            }
        }
        return true;
    }
};

// The enabled handlers that match by magic, such as qemu-user's, which run ELF files of other
// machines that the kernel itself refuses.
std::vector<MagicHandler> magic_handlers() {
    std::vector<MagicHandler> handlers;
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator("/proc/sys/fs/binfmt_misc", error)) {
        std::istringstream lines(read_file(entry.path()));
        std::string first;
        if (!std::getline(lines, first) || first != "enabled") {
            continue;
        }
        MagicHandler handler;
        for (std::string key; lines >> key;) {
            std::string value;
            lines >> value;
            if (key == "offset") {
                handler.offset = std::stoul(value);
            } else if (key == "magic") {
                handler.magic = unhex(value);
            } else if (key == "mask") {
                handler.mask = unhex(value);
            }
        }
        if (!handler.magic.empty()) {
            handlers.push_back(handler);
        }
    }
    return handlers;
}

std::string with_machine(std::string bytes, std::uint16_t machine) {
    // e_machine: two bytes at offset 18, little-endian like the probe.
    bytes[18] = static_cast<char>(machine & 0xff);
    bytes[19] = static_cast<char>(machine >> 8);
    return bytes;
}

}  // namespace

std::string probe_for_another_machine() {
    const std::string probe = read_file(PROBE_PATH);
    if (probe.size() <= 20) {
        return probe;
    }
    // AArch64 (183) where this is not AArch64, else x86-64 (62); when a handler claims that
    // one, the first machine number no handler claims.
#if defined(__aarch64__)
    constexpr std::uint16_t NATIVE = 183, PREFERRED = 62;
#else
    constexpr std::uint16_t NATIVE = 62, PREFERRED = 183;
#endif
    const std::vector<MagicHandler> handlers = magic_handlers();
    const auto unclaimed = [&](const std::string& bytes) {
        return std::none_of(handlers.begin(), handlers.end(),
                            [&](const MagicHandler& handler) { return handler.claims(bytes); });
    };
    if (std::string bytes = with_machine(probe, PREFERRED); unclaimed(bytes)) {
        return bytes;
    }
    for (std::uint32_t machine = 1; machine <= 0xffff; ++machine) {
        if (machine == NATIVE) {
            continue;
        }
        if (std::string bytes = with_machine(probe, static_cast<std::uint16_t>(machine));
            unclaimed(bytes)) {
            return bytes;
        }
    }
    ADD_FAILURE() << "every machine number is claimed by a binfmt_misc handler";
    return probe;
}

std::string probe_cut_to(std::size_t size) {
    return read_file(PROBE_PATH).substr(0, size);
}

void write_executable(const fs::path& path, const std::string& bytes) {
    fs::remove(path);
    std::ofstream(path, std::ios::binary) << bytes;
    fs::permissions(path, fs::perms::owner_all);
}

}  // namespace vorn::testing
