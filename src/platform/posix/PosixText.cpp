// Text services on ICU: the windows-31j converter (CP932 with 0x5C as the
// backslash) and simple case mapping; width mapping by table.
#include "platform/posix/PosixText.h"

#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <memory>
#include <mutex>

#include "platform/WidthMap.h"

namespace k738::posix {

namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Every byte sequence that does not decode becomes U+FFFD (ICU's own
// substitution gives U+001A for some single bytes).
void ReplacementCharacter(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* status) {
    if (reason > UCNV_IRREGULAR) return;
    static const UChar kReplacement = 0xFFFD;
    *status = U_ZERO_ERROR;
    ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
}

Converter OpenCp932() {
    UErrorCode status = U_ZERO_ERROR;
    Converter c(ucnv_open("windows-31j", &status));
    if (U_FAILURE(status) || !c) throw PlatformError("windows-31j converter not available");
    status = U_ZERO_ERROR;
    ucnv_setSubstChars(c.get(), "?", 1, &status);
    ucnv_setToUCallBack(c.get(), ReplacementCharacter, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status)) throw PlatformError("windows-31j converter: substitution");
    return c;
}

template <class Map>
std::u16string MapCodePoints(std::u16string_view text, Map map) {
    std::u16string out(text);
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t start = i;
        UChar32 c;
        U16_NEXT(text.data(), i, text.size(), c);
        const UChar32 m = map(c);
        // Keep the length: a mapping that would change it leaves the character.
        if (static_cast<std::size_t>(U16_LENGTH(m)) != i - start) continue;
        if (U_IS_BMP(m)) {
            out[start] = static_cast<char16_t>(m);
        } else {
            out[start] = static_cast<char16_t>(U16_LEAD(m));
            out[start + 1] = static_cast<char16_t>(U16_TRAIL(m));
        }
    }
    return out;
}

}  // namespace

struct IcuText::Impl {
    std::mutex mutex;  // a converter keeps state between calls
    Converter cp932 = OpenCp932();
};

IcuText::IcuText() : impl_(std::make_unique<Impl>()) {}
IcuText::~IcuText() = default;

std::u16string IcuText::FromAnsi(std::string_view bytes) const {
    if (bytes.empty()) return {};
    std::lock_guard lock(impl_->mutex);
    UConverter* cnv = impl_->cp932.get();
    ucnv_resetToUnicode(cnv);
    std::u16string out(bytes.size() + 1, u'\0');
    UChar* target = out.data();
    const char* source = bytes.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(cnv, &target, out.data() + out.size(), &source, bytes.data() + bytes.size(), nullptr,
                   true, &status);
    if (U_FAILURE(status)) throw PlatformError("cannot decode ANSI text");
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

std::string IcuText::ToAnsi(std::u16string_view text) const {
    if (text.empty()) return {};
    std::lock_guard lock(impl_->mutex);
    UConverter* cnv = impl_->cp932.get();
    ucnv_resetFromUnicode(cnv);
    std::string out(text.size() * 2 + 2, '\0');
    char* target = out.data();
    const UChar* source = text.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(cnv, &target, out.data() + out.size(), &source, text.data() + text.size(), nullptr,
                     true, &status);
    if (U_FAILURE(status)) throw PlatformError("cannot encode ANSI text");
    out.resize(static_cast<std::size_t>(target - out.data()));
    return out;
}

bool IcuText::IsAnsiLeadByte(unsigned char byte) const {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::u16string IcuText::ToLower(std::u16string_view text) const {
    return MapCodePoints(text, [](UChar32 c) { return u_tolower(c); });
}

std::u16string IcuText::ToUpper(std::u16string_view text) const {
    return MapCodePoints(text, [](UChar32 c) { return u_toupper(c); });
}

std::u16string IcuText::ToHalfWidth(std::u16string_view text) const { return HalfWidthByTable(text); }
std::u16string IcuText::ToFullWidth(std::u16string_view text) const { return FullWidthByTable(text); }

}  // namespace k738::posix
