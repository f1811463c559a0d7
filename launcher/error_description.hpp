// The failure line shows the C library's description of an error number, which this gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorn {

inline constexpr std::size_t ERROR_DESCRIPTION_CAPACITY = 128;

// Returns the bytes of a description buffer before its first zero byte: at most capacity - 1 of
// them.
std::string_view description_bytes(const char (&buffer)[ERROR_DESCRIPTION_CAPACITY]);

// ErrorDescription holds the XSI strerror_r's text for an error number, as well-formed UTF-8; it
// is unavailable when the C library cannot describe the number at all.
class ErrorDescription {
  public:
    explicit ErrorDescription(std::int32_t number);
    bool available() const { return available_; }
    std::string_view view() const { return {text_, size_}; }

  private:
    char text_[3 * (ERROR_DESCRIPTION_CAPACITY - 1)];
    std::size_t size_ = 0;
    bool available_ = false;
};

}  // namespace vorn
