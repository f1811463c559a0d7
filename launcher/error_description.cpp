#include "error_description.hpp"

#include <cstring>

#include "utf8_lossy.hpp"

// The XSI strerror_r, which fills the caller's buffer. The C++ compiler always asks for the GNU
// interface, whose strerror_r may return a static string instead, so the XSI one is declared
// here under the name the C library exports it by.
extern "C" int __xpg_strerror_r(int number, char* buffer, std::size_t size);

namespace vorn {

std::string_view description_bytes(const char (&buffer)[ERROR_DESCRIPTION_CAPACITY]) {
    return {buffer, strnlen(buffer, ERROR_DESCRIPTION_CAPACITY - 1)};
}

ErrorDescription::ErrorDescription(std::int32_t number) {
    char buffer[ERROR_DESCRIPTION_CAPACITY] = {};
    // A positive result is accepted: glibc then either wrote its generic "Unknown error N" or
    // cut the text to fit, and the buffer holds what it left either way.
    // glibc reports its own failures here as positive numbers: only another C library returns a
    // negative one.
    if (__xpg_strerror_r(number, buffer, sizeof buffer) < 0) {  // GCOVR_EXCL_BR_LINE
        return;                                                 // GCOVR_EXCL_LINE
    }
    size_ = convert_utf8_lossy(description_bytes(buffer), text_);
    available_ = true;
}

}  // namespace vorn
