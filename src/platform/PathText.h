// FileSystemObject path rules on texts (both separators accepted).
#pragma once

#include <string>
#include <string_view>

namespace k738 {

std::u16string GetBaseName(std::u16string_view path);
std::u16string GetExtensionName(std::u16string_view path);
// Text after the last separator ('\' or '/'); the whole text when there is none.
std::u16string_view LastComponent(std::u16string_view path);
bool EndsWithSeparator(std::u16string_view path);

// Whose rules say what a full path is.
enum class PathRules { Windows, Posix };
#ifdef _WIN32
inline constexpr PathRules kSystemPathRules = PathRules::Windows;
#else
inline constexpr PathRules kSystemPathRules = PathRules::Posix;
#endif

// A path that names its file or folder whatever the current folder is:
// on Windows a drive path (C:\ or C:/) or a UNC path (\\host\share, or the
// \\?\ form of either; never a device path such as \\.\pipe); on POSIX one
// that begins with '/'. A text with a control character never is.
bool IsFullPath(std::u16string_view path, PathRules rules);
// path when it is full or a UNC path; otherwise resolved against folder (itself full):
// a path that begins with one separator (Windows) from the root of folder,
// any other below folder. The empty text stays empty.
std::u16string ResolvedAgainst(std::u16string_view folder, std::u16string_view path, PathRules rules);
// An http:// or https:// address without control characters or blanks.
bool IsWebAddress(std::u16string_view text);

}  // namespace k738
