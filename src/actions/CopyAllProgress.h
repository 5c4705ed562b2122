// "A Co" in the main window: the copy-all run with its progress shown.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/Context.h"

namespace k738 {

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// The windows are painted at most this often during the run (and after its last item).
inline constexpr std::chrono::milliseconds kCopyAllPaintInterval{50};

// "コピー中： done / all件"
std::u16string CopyAllProgressText(int done, int all);

// Runs Command8_Click with the main window taking no input and the items
// done of all in Label_HIT, keeping the windows painted. Label_HIT's text and
// the window's input come back however the run ends. `now` replaces the
// steady clock in tests.
void RunCopyAll(Context& ctx, const SteadyClock& now = {});

}  // namespace k738
