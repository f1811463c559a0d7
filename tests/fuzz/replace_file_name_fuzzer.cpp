// Any path at all: the name always ends the result, after a "/" or alone; the root and a leading
// "." stay; the rest is a prefix of the path; and a path of the kind the kernel writes keeps
// exactly its directory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "path.hpp"
#include "target_location.hpp"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// Absolute, no empty, "." or ".." piece, no trailing "/": what /proc/self/exe reads.
bool kernel_shaped(std::string_view path) {
    if (!path.starts_with('/') || path.size() < 2 || path.ends_with('/')) {
        return false;
    }
    for (std::size_t start = 1; start <= path.size();) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view piece = path.substr(start, end - start);
        if (piece.empty() || piece == "." || piece == "..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

void check_replacement(std::string_view path, std::string_view name) {
    vorn::Path replaced(path);
    vorn::replace_file_name(replaced, name);
    const std::string_view result = replaced.view();

    check(result.ends_with(name));
    const std::string_view stem = result.substr(0, result.size() - name.size());
    check(stem.empty() || stem.ends_with('/'));
    check(path.starts_with(stem) || path.starts_with(stem.substr(0, stem.size() - 1)));
    check(result.size() <= path.size() + 1 + name.size());
    if (path.starts_with('/')) {
        check(result.starts_with('/'));
    }
    if (path == "." || path.starts_with("./")) {
        check(result.starts_with("./"));
    }
    if (kernel_shaped(path)) {
        check(result == std::string(path.substr(0, path.rfind('/') + 1)) + std::string(name));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view path(reinterpret_cast<const char*>(data), size);
    check_replacement(path, vorn::TARGET_NAME);
    check_replacement(path, "x.y z");
    return 0;
}
