// Commands that unload the main window or change the index files wait while
// a search runs (its one round of window events can deliver them): they are
// queued and run, in the order they came, once the search has ended.
#pragma once

#include <functional>

#include "core/Context.h"

namespace k738 {

// Queues command when a search runs and returns true (the caller returns);
// returns false when no search runs (the caller goes on at once).
bool DeferWhileSearching(Context& ctx, std::function<void()> command);

// Run by the end of a search. A queued command that unloads the main window
// drops the rest: they were meant for the window that is gone.
void RunCommandsAfterSearch(Context& ctx);

}  // namespace k738
