// The parts of a hit list row that the search's keywords matched, for
// drawing them in a strong colour.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/MainView.h"
#include "engine/Scan.h"
#include "platform/TextServices.h"

namespace k738 {

// Every place of every keyword in the row, as the scan compares: exact (with
// the letter case or without it, lower-casing both as the scan does) or
// forgiving (both folded, the folded places mapped back to the row's
// characters). Overlapping and touching places are one range; ranges are in
// order. Empty keywords match nothing here.
std::vector<TextRange> MatchedRanges(const TextServices& text, std::u16string_view row,
                                     const std::vector<std::u16string>& keywords, engine::CaseMode caseMode,
                                     engine::MatchMode match = engine::MatchMode::Exact);

}  // namespace k738
