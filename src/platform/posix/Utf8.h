// UTF-8 (the file system's and the environment's text) <-> UTF-16.
#pragma once

#include <string>
#include <string_view>

namespace k738::posix {

std::string ToUtf8(std::u16string_view text);
std::u16string FromUtf8(std::string_view bytes);

}  // namespace k738::posix
