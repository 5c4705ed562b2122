#include "text/Decimal.h"

namespace k738 {

std::u16string DecimalText(std::int64_t value, int minDigits) {
    // Digits of the magnitude, last first; unsigned so that the smallest
    // value has a magnitude too.
    std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::u16string digits;
    do {
        digits += static_cast<char16_t>(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (static_cast<int>(digits.size()) < minDigits) digits += u'0';
    if (value < 0) digits += u'-';
    return std::u16string(digits.rbegin(), digits.rend());
}

}  // namespace k738
