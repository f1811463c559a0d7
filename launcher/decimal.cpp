/*
 * Digits come out lowest first, so they fill the buffer from its end backwards.
 */
#include "decimal.hpp"

namespace vorn {

void Decimal::render(std::uint64_t magnitude, bool negative) {
    do {
        digits_[--start_] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (negative) {
        digits_[--start_] = '-';
    }
}

}  // namespace vorn
