// UTF-16 code points and UTF-8 <-> UTF-16, without a library: for the file
// system's and the environment's text on POSIX, messages, measuring and
// tests on every system. Ill-formed input (unpaired surrogates, bad byte
// sequences) becomes U+FFFD, one per maximal ill-formed part.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace k738 {

constexpr bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
constexpr bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
constexpr bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code point that starts at text[i] (i < text.size()), moving i past it.
// An unpaired surrogate is returned as it is.
char32_t NextCodePoint(std::u16string_view text, std::size_t& i);
// Code points of text: a surrogate pair is one, an unpaired surrogate one too.
std::size_t CodePointCount(std::u16string_view text);

void AppendUtf16(std::u16string& out, char32_t c);

// Characters that act rather than show: the C0 controls (tab and line ends
// included), DEL, the C1 controls, and the line and paragraph separators.
constexpr bool IsControlCharacter(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}
bool HasControlCharacter(std::u16string_view text);

// Appends the UTF-8 bytes of one code point (not a surrogate).
inline void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

}  // namespace k738
