// The input history.
#pragma once

#include "core/Context.h"

namespace k738 {

void LoadHistory(Context& ctx);
void SortHistory(AppState& state);
void SaveHistory(Context& ctx);
void AddToHistory(Context& ctx);

}  // namespace k738
