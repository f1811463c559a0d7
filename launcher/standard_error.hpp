// Standard error is the launcher's only output, and it is written with no buffer of the C
// library.
#pragma once

#include <cstddef>
#include <string_view>

#include "error.hpp"

namespace vorn {

// Writes all of `bytes` to descriptor 2: a short write goes on with the rest, an interrupted one
// is repeated. A descriptor 2 that is not open for writing (EBADF) swallows the bytes without an
// error; a write of nothing is the error INCOMPLETE_WRITE.
Failure write_stderr(std::string_view bytes);

// A message assembled in place, so that it goes out in one write: launchers that share one
// standard error, under `make -j` or `xargs -P`, never interleave their lines. Every message the
// launcher writes fits; one that did not would be cut, never overflow.
class Line {
  public:
    static constexpr std::size_t CAPACITY = 1024;

    void add(std::string_view bytes);
    std::string_view view() const { return {bytes_, size_}; }

    // As an output of error_text, which hands over its pieces one by one.
    Failure operator()(std::string_view bytes) {
        add(bytes);
        return std::nullopt;
    }

  private:
    char bytes_[CAPACITY];
    std::size_t size_ = 0;
};

}  // namespace vorn
