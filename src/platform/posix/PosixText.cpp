// Text services on ICU: code page 932 as the Windows converter has it (ICU's
// windows-31j table for the pairs, 0x5C the backslash), and simple case
// mapping; width mapping by table.
#include "platform/posix/PosixText.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/Cp932.h"
#include "platform/WidthMap.h"
#include "text/Utf8.h"

namespace k738::posix {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

constexpr char16_t kReplacement = 0xFFFD;
constexpr std::uint16_t kUnmapped = 0xFFFF;

// Code page 932 as the Windows converter has it. The double-byte pairs come
// from ICU's windows-31j table; the single bytes are the Windows ones, where
// ICU's table (IBM's) departs: 0x1A, 0x1C and 0x7F are themselves (ICU
// rotates them), and 0x80, 0xA0 and 0xFD-0xFF map to U+0080 and U+F8F0-U+F8F3
// (ICU has none of them).
struct Cp932Tables {
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pair = std::vector<char16_t>(65536, 0);  // [lead << 8 | trail]; 0: undefined
    std::vector<std::uint16_t> encode = std::vector<std::uint16_t>(65536, kUnmapped);  // [unit]: byte or pair
};

char16_t WindowsSingleByte(unsigned b) {
    if (b < 0x80) return static_cast<char16_t>(b);
    if (b == 0x80) return 0x0080;
    if (b == 0xA0) return 0xF8F0;
    if (b >= 0xA1 && b <= 0xDF) return static_cast<char16_t>(0xFF61 + (b - 0xA1));
    if (b >= 0xFD) return static_cast<char16_t>(0xF8F1 + (b - 0xFD));
    return kReplacement;  // a lead byte on its own
}

Cp932Tables BuildCp932Tables() {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status) || !c) throw PlatformError("windows-31j converter not available");
    ucnv_setToUCallBack(c.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    ucnv_setFromUCallBack(c.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) throw PlatformError("windows-31j converter: callbacks");

    Cp932Tables t;
    for (unsigned b = 0; b < 256; ++b) {
        t.single[b] = WindowsSingleByte(b);
        if (!IsCp932LeadByte(static_cast<unsigned char>(b))) t.encode[t.single[b]] = static_cast<std::uint16_t>(b);
    }
    for (unsigned lead = 0x81; lead < 0x100; ++lead) {
        if (!IsCp932LeadByte(static_cast<unsigned char>(lead))) continue;
        for (unsigned trail = 0x40; trail < 0x100; ++trail) {
            if (!IsCp932TrailByte(static_cast<unsigned char>(trail))) continue;
            const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            UChar unit[2];
            status = U_ZERO_ERROR;
            ucnv_resetToUnicode(c.get());
            if (ucnv_toUChars(c.get(), unit, 2, bytes, 2, &status) == 1 && U_SUCCESS(status))
                t.pair[lead << 8 | trail] = unit[0];
        }
    }
    // The encoding of each character a pair decodes to: the one the
    // converter prefers (of several pairs for one character), kept only when
    // it decodes back to that character.
    for (unsigned code = 0; code < t.pair.size(); ++code) {
        const char16_t unit = t.pair[code];
        if (unit == 0 || t.encode[unit] != kUnmapped) continue;
        char bytes[4];
        status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(c.get());
        const UChar source = unit;
        if (ucnv_fromUChars(c.get(), bytes, 4, &source, 1, &status) != 2 || U_FAILURE(status)) continue;
        const unsigned preferred = static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
        if (t.pair[preferred] == unit) t.encode[unit] = static_cast<std::uint16_t>(preferred);
    }
    return t;
}

const Cp932Tables& Tables() {
    static const Cp932Tables tables = BuildCp932Tables();
    return tables;
}

template <class Map>
std::u16string MapCodePoints(std::u16string_view text, Map map) {
    std::u16string out(text);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        const auto m = static_cast<char32_t>(map(static_cast<UChar32>(NextCodePoint(text, i))));
        // Keep the length: a mapping that would change it leaves the character.
        if (i - start == 1) {
            if (m < 0x10000) out[start] = static_cast<char16_t>(m);
        } else if (m >= 0x10000) {
            std::u16string pair;
            AppendUtf16(pair, m);
            out[start] = pair[0];
            out[start + 1] = pair[1];
        }
    }
    return out;
}

}  // namespace

IcuText::IcuText() { Tables(); }

std::u16string IcuText::FromAnsi(std::string_view bytes) const {
    const Cp932Tables& t = Tables();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    std::u16string out(size, u'\0');  // never more units than bytes
    char16_t* w = out.data();
    for (std::size_t i = 0; i < size;) {
        const unsigned char b = in[i];
        if (!IsCp932LeadByte(b)) {
            *w++ = t.single[b];
            ++i;
        } else if (i + 1 < size && IsCp932TrailByte(in[i + 1])) {
            const char16_t unit = t.pair[b << 8 | in[i + 1]];
            *w++ = unit ? unit : kReplacement;
            i += 2;
        } else {
            *w++ = kReplacement;
            ++i;
        }
    }
    out.resize(static_cast<std::size_t>(w - out.data()));
    return out;
}

// One '?' for each unit without an encoding (a surrogate pair gives two).
std::string IcuText::ToAnsi(std::u16string_view text) const {
    const Cp932Tables& t = Tables();
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) {
        const std::uint16_t code = t.encode[unit];
        if (code == kUnmapped) {
            out += '?';
        } else if (code > 0xFF) {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        } else {
            out += static_cast<char>(code);
        }
    }
    return out;
}

bool IcuText::IsAnsiLeadByte(unsigned char byte) const { return IsCp932LeadByte(byte); }

std::u16string IcuText::ToLower(std::u16string_view text) const {
    return MapCodePoints(text, [](UChar32 c) { return u_tolower(c); });
}

std::u16string IcuText::ToUpper(std::u16string_view text) const {
    return MapCodePoints(text, [](UChar32 c) { return u_toupper(c); });
}

std::u16string IcuText::ToHalfWidth(std::u16string_view text) const { return HalfWidthByTable(text); }
std::u16string IcuText::ToFullWidth(std::u16string_view text) const { return FullWidthByTable(text); }

}  // namespace k738::posix
