// The input history.
#pragma once

#include "core/Context.h"

namespace k738 {

void LoadHistory(Context& ctx);
void SortHistory(AppState& state);
void SaveHistory(Context& ctx);
void AddToHistory(Context& ctx);
void Command13_Click(Context& ctx);  // "Edit" button: edit the history file
void Command14_Click(Context& ctx);  // "Clear" button: delete the history

}  // namespace k738
