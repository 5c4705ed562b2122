// The search table as the scanner uses it.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FastScanInternal.h"
#include "engine/Forgiving.h"

namespace k738::engine::detail {

// One keyword as the table sees it: the grams each of its alternatives
// (any one may match) must all hold. An alternative without grams holds
// back nothing.
struct TableKeyword {
    std::vector<std::vector<std::uint32_t>> alternatives;
};

// The grams every line holds that holds keyword (as the exact search
// compares it: decoded, lower-cased when case is ignored).
std::vector<std::uint32_t> ExactKeywordGrams(std::u16string_view keyword);
// The grams of a folded text, distinct.
std::vector<std::uint32_t> FoldedGrams(std::string_view folded);
// The keywords of a forgiving search as the table sees them.
std::vector<TableKeyword> ForgivingTableKeywords(const ForgivingKeywords& k);

// The units that hold every line that can match, from the table at
// tablePath; false when the table cannot tell (missing, not of this index,
// damaged, no keyword with grams, or candidates nearly everywhere): then the
// whole index is to be scanned.
bool TableUnits(const IndexFile& index, const std::u16string& tablePath, const std::vector<TableKeyword>& keywords,
                std::size_t chunkSize, const std::atomic<bool>* cancel, std::vector<ScanUnit>& units);

}  // namespace k738::engine::detail
