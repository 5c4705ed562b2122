// The forms of a Windows path that the file functions take past MAX_PATH:
// \\?\C:\... and \\?\UNC\server\share\.... Such a path is passed on as it
// is, so it must be absolute and normalised first: this is done here, on
// texts, for any system.
#pragma once

#include <string>
#include <string_view>

namespace k738 {

// Longest path the Windows file functions take in the ordinary form (a
// folder to be created: 248 with room for a file name of 8.3).
inline constexpr std::size_t kShortPathLimit = 247;

// The path made absolute against currentFolder (a full path, as
// GetCurrentDirectory gives it) and normalised: '/' read as '\', repeated
// separators joined, "." dropped, ".." taking the component before it but
// never the drive or the share. A trailing separator stays.
std::u16string FullWindowsPath(std::u16string_view path, std::u16string_view currentFolder);

// FullWindowsPath in the \\?\ or \\?\UNC\ form. A path already in that
// form, or a device path (\\.\), is returned as it is; so is the empty text.
std::u16string LongPathForm(std::u16string_view path, std::u16string_view currentFolder);

// The form a file function is given: the path unchanged while it is short
// enough, else LongPathForm.
std::u16string FileCallPath(std::u16string_view path, std::u16string_view currentFolder);

}  // namespace k738
