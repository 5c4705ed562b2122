// Half-width <-> full-width mapping of the Japanese locale, as tables: ASCII
// and the ideographic space, the full-width signs, and katakana with their
// voiced and semi-voiced marks.
#pragma once

#include <string>
#include <string_view>

namespace k738 {

std::u16string HalfWidthByTable(std::u16string_view text);
std::u16string FullWidthByTable(std::u16string_view text);

}  // namespace k738
