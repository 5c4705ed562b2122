// UTF-8 <-> UTF-16 without a library, for the file system's and the
// environment's text on POSIX and for tests on every system. Ill-formed
// input (unpaired surrogates, bad byte sequences) becomes U+FFFD, one per
// maximal ill-formed part.
#pragma once

#include <string>
#include <string_view>

namespace k738 {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

}  // namespace k738
