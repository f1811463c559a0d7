/*
 * Keeps path bytes inline until they outgrow it, then on the heap, and swaps a file name by
 * truncating and appending.
 */
#include "path.hpp"

#include <cstring>

#include "target_location.hpp"

namespace vorn {

const char* Path::c_str() {
    data()[size_] = '\0';
    return data();
}

char* Path::discard_and_reserve(std::size_t capacity) {
    size_ = 0;
    if (capacity > capacity_) {
        heap_.reset(new char[capacity]);
        capacity_ = capacity;
    }
    return data();
}

void Path::append(std::string_view bytes) {
    if (bytes.empty()) {
        return;
    }
    // One byte more than the contents, so that c_str can write its NUL without growing.
    const std::size_t needed = size_ + bytes.size() + 1;
    if (needed > capacity_) {
        std::unique_ptr<char[]> larger(new char[needed]);
        std::memcpy(larger.get(), data(), size_);
        // Frees any earlier heap buffer, so the copy out of data() has to come first.
        heap_ = std::move(larger);
        capacity_ = needed;
    }
    std::memcpy(data() + size_, bytes.data(), bytes.size());
    size_ += bytes.size();
}

void replace_file_name(Path& path, std::string_view name) {
    const Replacement replacement =
        name.starts_with('/') ? Replacement{0, false} : plan_replacement(path.data(), path.size());
    path.truncate(replacement.kept);
    if (replacement.separator) {
        path.append("/");
    }
    path.append(name);
}

}  // namespace vorn
