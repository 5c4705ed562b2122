// The fold's tables as the scanner uses them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace k738::engine::detail {

// The most bytes of fold one byte of code page 932 gives.
std::size_t FoldMaxExpansion();

// Folds one line (no CR in it) into out, which has room for
// n * FoldMaxExpansion() + 16 bytes; returns the bytes written.
std::size_t FoldLine(const unsigned char* line, std::size_t n, bool foldCase, char* out);

}  // namespace k738::engine::detail
