// FileSystemObject path rules on texts (both separators accepted).
#pragma once

#include <string>
#include <string_view>

namespace k738 {

std::u16string GetBaseName(std::u16string_view path);
std::u16string GetExtensionName(std::u16string_view path);
// Text after the last separator ('\' or '/'); the whole text when there is none.
std::u16string_view LastComponent(std::u16string_view path);

}  // namespace k738
