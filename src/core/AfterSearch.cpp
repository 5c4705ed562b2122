#include "core/AfterSearch.h"

namespace k738 {

bool DeferWhileSearching(Context& ctx, std::function<void()> command) {
    if (!ctx.state.SearchRunning) return false;
    ctx.state.AfterSearch.push_back(std::move(command));
    return true;
}

void RunCommandsAfterSearch(Context& ctx) {
    auto& queue = ctx.state.AfterSearch;
    // A command may start a search of its own; that search's end runs what
    // is queued by then, so one queue keeps the order of arrival.
    while (!queue.empty() && !ctx.state.SearchRunning) {
        if (!ctx.windows.IsLoaded(WindowId::Form1)) {
            queue.clear();
            return;
        }
        std::function<void()> command = std::move(queue.front());
        queue.pop_front();
        IgnoreErrors(command);
    }
}

}  // namespace k738
