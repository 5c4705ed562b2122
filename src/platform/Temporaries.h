// The program's temporary files: hidden, beside the file they become, and
// short whatever the length of that file's name (".k738-" + 16 hex digits +
// ".tmp"), so that a file whose name takes the whole of the system's limit
// can still be written. A writer holds its temporary open and locked (POSIX:
// flock; Windows: shared with nobody) until it is renamed into place, which
// tells a temporary in use from one that a killed run left.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace k738 {

// The one temporary that a copy or write to path uses: fixed per file name,
// so that two writers of one file take turns and a leftover is found again.
std::u16string TemporaryPathOf(std::u16string_view path);
// A name of the same form from any 64-bit key (writers that must not share one).
std::u16string TemporaryName(std::uint64_t key);
// Whether a file name has the form of the program's temporaries.
bool IsTemporaryName(std::u16string_view name);

}  // namespace k738
