// Why a file cannot be opened, in the operating system's own words, for the
// messages of the command-line programs.
#pragma once

#include <string>

namespace k738 {

// Empty when path opens for reading as a file; otherwise the system's reason
// in UTF-8 (a folder cannot be read as a file).
std::string ReadOpenError(const std::u16string& path);

}  // namespace k738
