// A path as raw bytes: no encoding is assumed, no byte but NUL is excluded.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

namespace vorn {

// Short paths, which is nearly every path the kernel hands out, live inside the object, so a
// launch touches the heap only for a path that does not fit. There is always room for the NUL
// that `c_str` puts after the bytes.
class Path {
  public:
    // A 256-byte read of the own path plus "/vorn" and the NUL still fits.
    static constexpr std::size_t INLINE_CAPACITY = 272;

    Path() = default;
    explicit Path(std::string_view bytes) { append(bytes); }
    Path(const Path&) = delete;
    Path& operator=(const Path&) = delete;

    std::string_view view() const { return {data(), size_}; }
    std::size_t size() const { return size_; }
    const char* c_str();

    // Drops the contents and hands out a buffer of at least `capacity` bytes to be filled; `fill`
    // then says how many of them hold the path. It must be fewer than `capacity`.
    char* discard_and_reserve(std::size_t capacity);
    void fill(std::size_t size) { size_ = size; }

    void truncate(std::size_t size) { size_ = size; }
    void append(std::string_view bytes);

  private:
    char* data() { return heap_ ? heap_.get() : inline_; }
    const char* data() const { return heap_ ? heap_.get() : inline_; }

    std::unique_ptr<char[]> heap_;
    std::size_t capacity_ = INLINE_CAPACITY;
    std::size_t size_ = 0;
    char inline_[INLINE_CAPACITY];
};

}  // namespace vorn
