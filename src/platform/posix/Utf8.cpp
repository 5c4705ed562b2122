/*
 * Converts with ICU in both directions, putting U+FFFD in place of ill-formed input, so that a
 * lone surrogate or a stray byte does not fail the call.
 */
#include "platform/posix/Utf8.h"

#include <unicode/ustring.h>

namespace k738::posix {

std::string ToUtf8(std::u16string_view text) {
    if (text.empty()) return {};
    // One UTF-16 unit takes at most three bytes; a surrogate pair takes four of its six.
    std::string out(text.size() * 3, '\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

std::u16string FromUtf8(std::string_view bytes) {
    if (bytes.empty()) return {};
    // UTF-8 never gives more UTF-16 units than it has bytes.
    std::u16string out(bytes.size(), u'\0');
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, bytes.data(),
                         static_cast<int32_t>(bytes.size()), 0xFFFD, nullptr, &status);
    out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
    return out;
}

}  // namespace k738::posix
