// A path as raw bytes on the heap, for what does not fit the launch road's own buffer: no
// encoding is assumed, no byte but NUL is excluded.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace vorn {

// Short paths live inside the object. There is always room for the NUL that `c_str` puts after
// the bytes.
class Path {
  public:
    static constexpr std::size_t INLINE_CAPACITY = 272;

    Path() = default;
    explicit Path(std::string_view bytes) { append(bytes); }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    std::string_view view() const { return {data(), size_}; }
    std::size_t size() const { return size_; }
    char* data() { return heap_ ? heap_.get() : inline_; }
    const char* data() const { return heap_ ? heap_.get() : inline_; }
    const char* c_str();

    // Drops the contents and hands out a buffer of at least `capacity` bytes to be filled; `fill`
    // then says how many of them hold the path. It must be fewer than `capacity`.
    char* discard_and_reserve(std::size_t capacity);
    void fill(std::size_t size) { size_ = size; }

    void truncate(std::size_t size) { size_ = size; }
    void append(std::string_view bytes);

  private:
    std::unique_ptr<char[]> heap_;
    std::size_t capacity_ = INLINE_CAPACITY;
    std::size_t size_ = 0;
    char inline_[INLINE_CAPACITY];
};

// Puts `name` in place of the final component of `path` when that is an ordinary name, and
// after the path otherwise. The root and a leading "." always stay; a name that begins with "/"
// takes the place of the whole path.
void replace_file_name(Path& path, std::string_view name);

}  // namespace vorn
