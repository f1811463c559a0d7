// Any path at all: the launch road's replacement of the file name gives what a small model of
// the rule gives, written the obvious way (cut the body into pieces, find the final component,
// drop it and what trails the piece before it), within the room the road gives the path; and a
// path of the kind the kernel writes keeps exactly its directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "road/launch_road.hpp"
#include "road/target_location.hpp"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

std::vector<std::string> pieces_of(std::string_view body) {
    std::vector<std::string> pieces(1);
    for (char byte : body) {
        if (byte == '/') {
            pieces.emplace_back();
        } else {
            pieces.back() += byte;
        }
    }
    return pieces;
}

bool empty_or_dot(const std::string& piece) {
    return piece.empty() || piece == ".";
}

std::string model(std::string_view path, std::string_view name) {
    const std::size_t anchor =
        path.starts_with('/') || path == "." || path.starts_with("./") ? 1 : 0;
    std::vector<std::string> pieces = pieces_of(path.substr(anchor));
    std::string result(path);
    std::size_t final = pieces.size();
    while (final > 0 && empty_or_dot(pieces[final - 1])) {
        --final;
    }
    if (final > 0 && pieces[final - 1] != "..") {
        pieces.resize(final - 1);
        while (!pieces.empty() && empty_or_dot(pieces.back())) {
            pieces.pop_back();
        }
        result = std::string(path.substr(0, anchor));
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            result += (i > 0 ? "/" : "") + pieces[i];
        }
    }
    if (!result.empty() && !result.ends_with('/')) {
        result += '/';
    }
    return result + std::string(name);
}

// Absolute, no empty, "." or ".." piece, no trailing "/": what /proc/self/exe reads.
bool kernel_shaped(std::string_view path) {
    if (!path.starts_with('/') || path.size() < 2) {
        return false;
    }
    for (const std::string& piece : pieces_of(path.substr(1))) {
        if (piece.empty() || piece == "." || piece == "..") {
            return false;
        }
    }
    return true;
}

void check_replacement(std::string_view path, std::string_view name) {
    // The room is counted for the target's name; the other name is no longer.
    std::unique_ptr<char[]> buffer(
        new char[vorn::target_capacity(path.size()) + name.size() - vorn::TARGET_NAME_SIZE]);
    path.copy(buffer.get(), path.size());
    const vorn::Replacement replacement = vorn::plan_replacement(buffer.get(), path.size());
    const std::size_t size =
        vorn::apply_replacement(buffer.get(), replacement, name.data(), name.size());
    const std::string_view replaced(buffer.get(), size);
    check(buffer[size] == '\0');
    check(replaced == model(path, name));
    if (kernel_shaped(path)) {
        check(replaced == std::string(path.substr(0, path.rfind('/') + 1)) + std::string(name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    check_replacement(path, vorn::TARGET_NAME);
    check_replacement(path, "x.y z");
    return 0;
}
