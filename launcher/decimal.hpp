// The launcher's texts render numbers in decimal with this, without the C library's formatting.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorn {

// The digits live in the object itself, so that the report of a failed allocation can write the
// size without allocating. A minus sign before a negative number and nothing else around the
// digits, no grouping of any locale, keeps the texts that scripts match the same everywhere.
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

}  // namespace vorn
