// The form a Windows file function is given: the path unchanged while it is
// short enough, else its \\?\ form, made absolute against this process's
// current folder first (FileCallPath of platform/LongPath.h).
#pragma once

#include <string>

namespace k738 {

std::u16string FileCallPathHere(const std::u16string& path);

}  // namespace k738
