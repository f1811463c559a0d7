// Everything the launcher says, and how it ends by itself: the failure line (status 126), an
// internal failure (status 101) and memory that cannot be had (SIGABRT).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "error.hpp"

namespace vorn {

// Where in the source a failed step stands. As a default argument, `here()` names the caller.
struct SourcePlace {
    const char* file;
    unsigned line;
    static constexpr SourcePlace here(const char* file = __builtin_FILE(),
                                      unsigned line = __builtin_LINE()) {
        return {file, line};
    }
};

inline constexpr std::string_view FAILURE_LINE_START = "vorn-cli: failed to launch ";
inline constexpr std::size_t ERROR_DESCRIPTION_CAPACITY = 128;

// Writes the failure line for `error` to standard error and exits with EXIT_LAUNCH_FAILED.
[[noreturn]] void report_launch_failure(Error error);

// Writes a diagnostic naming the failed step, then `message` followed by the text of `cause`
// if there is one, and exits with EXIT_INTERNAL_FAILURE.
[[noreturn]] void fail_internal(std::string_view message, Failure cause = std::nullopt,
                                SourcePlace where = SourcePlace::here());

// Says which allocation could not be met and aborts.
[[noreturn]] void report_out_of_memory(std::size_t size);

// Writes all of `bytes` to descriptor 2 at once; there is no buffer. A descriptor 2 that is not
// open for writing swallows the bytes without an error.
Failure write_stderr(std::string_view bytes);

// A number in decimal: a minus sign before a negative one, nothing else around the digits.
class Decimal {
  public:
    template <std::integral Number>
    explicit Decimal(Number value) {
        // Negating in unsigned arithmetic also covers the most negative value.
        const bool negative = value < 0;
        const auto magnitude = static_cast<std::uint64_t>(value);
        render(negative ? 0 - magnitude : magnitude, negative);
    }
    std::string_view view() const { return {digits_ + start_, sizeof digits_ - start_}; }

  private:
    void render(std::uint64_t magnitude, bool negative);
    char digits_[21];  // the most negative 64-bit number has 19 digits and a sign
    std::size_t start_ = sizeof digits_;
};

// The bytes of a description buffer before its first zero byte: at most capacity - 1 of them.
std::string_view description_bytes(const char (&buffer)[ERROR_DESCRIPTION_CAPACITY]);

// Copies `bytes` to `out` as well-formed UTF-8, with one U+FFFD for each maximal ill-formed
// subsequence. `out` must have room for 3 * bytes.size(); returns how much of it was used.
std::size_t convert_utf8_lossy(std::string_view bytes, char* out);

// The C library's description of an error number, as well-formed UTF-8. Ends the process
// through fail_internal when the C library cannot describe the number.
class ErrorDescription {
  public:
    explicit ErrorDescription(std::int32_t number);
    std::string_view view() const { return {text_, size_}; }

  private:
    char text_[3 * (ERROR_DESCRIPTION_CAPACITY - 1)];
    std::size_t size_;
};

// Hands the text of `error` to `output` piece by piece, each the moment it exists, and stops at
// the first piece `output` refuses, passing that failure up.
template <class Output>
Failure error_text(const Error& error, Output&& output) {
    if (const auto* simple = std::get_if<SimpleError>(&error)) {
        return output(simple->message);
    }
    const std::int32_t number = std::get_if<OsError>(&error)->number;
    if (Failure failure = output(ErrorDescription(number).view())) {
        return failure;
    }
    if (Failure failure = output(" (os error ")) {
        return failure;
    }
    if (Failure failure = output(Decimal(number).view())) {
        return failure;
    }
    return output(")");
}

}  // namespace vorn
