// Integers as decimal text.
#pragma once

#include <cstdint>
#include <string>

namespace k738 {

// Decimal digits, with a leading '-' for a negative value; padded with zeros
// on the left to at least minDigits digits.
std::u16string DecimalText(std::int64_t value, int minDigits = 0);

}  // namespace k738
