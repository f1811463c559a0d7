// Any bytes at all: the output is what a small model of the rule gives (every well-formed
// sequence kept, one U+FFFD for each maximal ill-formed subsequence), it is always well-formed
// UTF-8, well-formed input passes unchanged, and nothing grows beyond three bytes for one. The
// model and the check of well-formedness both work from the code points the bytes could encode,
// independently of the table the conversion uses.
#include <algorithm>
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

constexpr std::uint32_t SMALLEST_OF_LENGTH[] = {0, 0, 0x80, 0x800, 0x10000};
constexpr std::uint32_t LARGEST_OF_LENGTH[] = {0, 0x7F, 0x7FF, 0xFFFF, 0x10FFFF};

// How many bytes a sequence led by `lead` has by its bit pattern, or 0 for a byte that leads
// none: a continuation byte or one of 0xF8 to 0xFF.
std::size_t length_by_pattern(unsigned char lead) {
    if (lead < 0x80) {
        return 1;
    }
    if ((lead >> 5) == 0x6) {
        return 2;
    }
    if ((lead >> 4) == 0xE) {
        return 3;
    }
    return (lead >> 3) == 0x1E ? 4 : 0;
}

// Whether `prefix`, its first byte a lead of `length` and the rest continuation bytes, begins
// the encoding of some Unicode scalar value of that length: the code points it could still
// become run from the rest filled with 0x80 bytes to the rest filled with 0xBF bytes, and that
// range must hold one that is neither overlong, nor a surrogate, nor beyond U+10FFFF.
bool begins_a_scalar_value(std::string_view prefix, std::size_t length) {
    const auto lead = static_cast<unsigned char>(prefix[0]);
    std::uint32_t low = lead & (length == 1 ? 0x7F : 0x7F >> length);
    std::uint32_t high = low;
    for (std::size_t i = 1; i < length; ++i) {
        const bool given = i < prefix.size();
        low = low << 6 | (given ? static_cast<unsigned char>(prefix[i]) & 0x3F : 0x00);
        high = high << 6 | (given ? static_cast<unsigned char>(prefix[i]) & 0x3F : 0x3F);
    }
    const std::uint32_t from = std::max(low, SMALLEST_OF_LENGTH[length]);
    const std::uint32_t to = std::min(high, LARGEST_OF_LENGTH[length]);
    return from <= to && !(from >= 0xD800 && to <= 0xDFFF);
}

bool continuation(char byte) {
    return (static_cast<unsigned char>(byte) >> 6) == 0x2;
}

// The rule, the obvious way: from each position take the longest run of bytes that still begins
// some scalar value's encoding; a whole encoding is copied, anything shorter, down to a single
// byte that begins none, is one U+FFFD.
std::string model(std::string_view input) {
    std::string output;
    for (std::size_t at = 0; at < input.size();) {
        const std::size_t length = length_by_pattern(static_cast<unsigned char>(input[at]));
        std::size_t taken = 1;
        while (taken < length && at + taken < input.size() && continuation(input[at + taken]) &&
               begins_a_scalar_value(input.substr(at, taken + 1), length)) {
            ++taken;
        }
        if (length > 0 && taken == length &&
            begins_a_scalar_value(input.substr(at, taken), length)) {
            output += input.substr(at, taken);
        } else {
            output += "\xEF\xBF\xBD";
        }
        at += taken;
    }
    return output;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string output(3 * size, '\0');
    output.resize(vorn::convert_utf8_lossy(input, output.data()));
    check(output == model(input));
    check(well_formed(output));
    if (well_formed(input)) {
        check(output == input);
    }
    return 0;
}
