// Text services: the ANSI code page and the locale's case and width mapping.
#pragma once

#include <string>
#include <string_view>

namespace k738 {

class TextServices {
public:
    virtual ~TextServices() = default;
    // Bytes in the ANSI code page to UTF-16; invalid bytes become U+FFFD.
    virtual std::u16string FromAnsi(std::string_view bytes) const = 0;
    // UTF-16 to the ANSI code page; unmappable characters become '?'.
    virtual std::string ToAnsi(std::u16string_view text) const = 0;
    // True when the byte starts a double-byte character of the ANSI code page.
    virtual bool IsAnsiLeadByte(unsigned char byte) const = 0;
    // Simple (one unit for one unit) case mapping of every letter that has a
    // counterpart; the result has the length of the input.
    virtual std::u16string ToLower(std::u16string_view text) const = 0;
    virtual std::u16string ToUpper(std::u16string_view text) const = 0;
    // Width mapping of the Japanese locale (katakana with voiced marks included).
    virtual std::u16string ToHalfWidth(std::u16string_view text) const = 0;
    virtual std::u16string ToFullWidth(std::u16string_view text) const = 0;
};

}  // namespace k738
