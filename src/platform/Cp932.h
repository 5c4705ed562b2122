// Byte classes of code page 932, the ANSI code page of the Japanese systems
// the program serves.
#pragma once

namespace k738 {

// Starts a double-byte character.
constexpr bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Can follow a lead byte. After a lead byte, a byte of this range is taken
// with it (an undefined pair is one invalid character); any other byte (a
// control character such as CR or LF, a space, a digit) is not: the lead
// byte alone is invalid and that byte is read on its own.
constexpr bool IsCp932TrailByte(unsigned char byte) { return byte >= 0x40 && byte <= 0xFC && byte != 0x7F; }

}  // namespace k738
