// Where a UNC path (\\host\share\rest) lives on this machine: below the
// mount point of a cifs/smb3 mount of //host/share, or below the gvfs mount
// of that share. Pure functions, so the mapping is tested on fixture tables.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace k738::posix {

// Path that never exists: a UNC path whose share is not mounted maps below it.
inline constexpr std::u16string_view kUnmountedRoot = u"/dev/null/unc";

// Maps path when it begins with two backslashes; any other path is returned
// unchanged. mountTable is the text of /proc/self/mounts; gvfsRoot is the
// gvfs folder (/run/user/UID/gvfs, may be empty) and gvfsEntries the names
// in it. '.' and '..' in the rest never leave the share.
std::u16string MapUncPath(std::u16string_view path, std::string_view mountTable,
                          std::u16string_view gvfsRoot, const std::vector<std::u16string>& gvfsEntries);

}  // namespace k738::posix
