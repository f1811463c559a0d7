// Any bytes at all: the output is always well-formed UTF-8, well-formed input passes unchanged,
// and nothing grows beyond three bytes for one. Well-formedness is judged here by decoding the
// code points, independently of the table the conversion uses.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utf8_lossy.hpp"

namespace {

void check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

bool well_formed(std::string_view text) {
    constexpr std::uint32_t SMALLEST[] = {0, 0, 0x80, 0x800, 0x10000};
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        std::size_t length;
        std::uint32_t code_point;
        if (lead < 0x80) {
            ++at;
            continue;
        } else if ((lead >> 5) == 0x6) {
            length = 2, code_point = lead & 0x1F;
        } else if ((lead >> 4) == 0xE) {
            length = 3, code_point = lead & 0x0F;
        } else if ((lead >> 3) == 0x1E) {
            length = 4, code_point = lead & 0x07;
        } else {
            return false;
        }
        if (at + length > text.size()) {
            return false;
        }
        for (std::size_t i = 1; i < length; ++i) {
            const auto byte = static_cast<unsigned char>(text[at + i]);
            if ((byte >> 6) != 0x2) {
                return false;
            }
            code_point = code_point << 6 | (byte & 0x3F);
        }
        if (code_point < SMALLEST[length] || code_point > 0x10FFFF ||
            (code_point >= 0xD800 && code_point <= 0xDFFF)) {
            return false;
        }
        at += length;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string output(3 * size, '\0');
    output.resize(vorn::convert_utf8_lossy(input, output.data()));
    check(well_formed(output));
    if (well_formed(input)) {
        check(output == input);
    } else {
        check(output.find("\xEF\xBF\xBD") != std::string::npos);
    }
    return 0;
}
