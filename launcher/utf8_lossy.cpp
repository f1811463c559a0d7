#include "utf8_lossy.hpp"

#include <cstring>

namespace vorn {
namespace {

struct Sequence {
    std::size_t length;  // 0 for a byte that starts no sequence
    unsigned char second_min = 0x80;
    unsigned char second_max = 0xBF;
};

// LEADS lists the well-formed sequences by their lead byte. The narrower ranges of the second byte
// rule out overlong forms, surrogates and code points above U+10FFFF.
struct Lead {
    unsigned char first, last;
    Sequence sequence;
};
constexpr Lead LEADS[] = {
    {0x00, 0x7F, {1}},
    {0xC2, 0xDF, {2}},
    {0xE0, 0xE0, {3, 0xA0, 0xBF}},
    {0xE1, 0xEC, {3}},
    {0xED, 0xED, {3, 0x80, 0x9F}},
    {0xEE, 0xEF, {3}},
    {0xF0, 0xF0, {4, 0x90, 0xBF}},
    {0xF1, 0xF3, {4}},
    {0xF4, 0xF4, {4, 0x80, 0x8F}},
};

Sequence sequence_led_by(unsigned char lead) {
    for (const Lead& range : LEADS) {
        if (lead >= range.first && lead <= range.last) {
            return range.sequence;
        }
    }
    return {0};
}

}  // namespace

std::size_t convert_utf8_lossy(std::string_view bytes, char* out) {
    constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";
    char* const start = out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        // Nearly every description is ASCII: it needs no look at the table.
        if (static_cast<unsigned char>(bytes[at]) < 0x80) {
            *out++ = bytes[at++];
            continue;
        }
        const Sequence sequence = sequence_led_by(static_cast<unsigned char>(bytes[at]));
        std::size_t valid = 1;
        if (sequence.length > 1) {
            for (; valid < sequence.length && at + valid < bytes.size(); ++valid) {
                const auto byte = static_cast<unsigned char>(bytes[at + valid]);
                const unsigned char min = valid == 1 ? sequence.second_min : 0x80;
                const unsigned char max = valid == 1 ? sequence.second_max : 0xBF;
                if (byte < min || byte > max) {
                    break;
                }
            }
        }
        if (valid == sequence.length) {
            std::memcpy(out, bytes.data() + at, valid);
            out += valid;
        } else {
            std::memcpy(out, REPLACEMENT.data(), REPLACEMENT.size());
            out += REPLACEMENT.size();
        }
        at += valid;
    }
    return static_cast<std::size_t>(out - start);
}

}  // namespace vorn
