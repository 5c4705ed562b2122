#include "index/Form3Logic.h"

#include "index/DbCommands.h"
#include "index/Sync.h"

namespace k738 {

void Form3_Paint(Context&, UpdateView& view) {
    IgnoreErrors([&] { view.SetWindowTop(); });
}

void Form3_Timer1(Context& ctx, UpdateView& view) {
    AppState& s = ctx.state;
    IgnoreErrors([&] { view.StopFetchTimer(); });
    if (s.FetchRunning) return;
    s.FetchRunning = true;
    const bool automatic = !s.FetchRequested;
    s.FetchRequested = false;

    const bool mainLoaded = ctx.windows.IsLoaded(WindowId::Form1);
    if (mainLoaded) IgnoreErrors([&] { ctx.MainWindow().SetInputEnabled(false); });
    bool ok = false;
    try {
        ok = FetchServerIndex(ctx, [&](std::uint64_t done, std::uint64_t total) {
            IgnoreErrors([&] { view.SetProgress(done, total); });
        });
    } catch (...) {
        ok = false;
    }
    if (mainLoaded && ctx.windows.IsLoaded(WindowId::Form1)) {
        IgnoreErrors([&] { ctx.MainWindow().SetInputEnabled(true); });
    }
    if (!ok && automatic) s.AutoFetchFailed = true;
    s.FetchRunning = false;

    // The window goes away here; view must not be used after this.
    IgnoreErrors([&] { ctx.windows.Unload(WindowId::Form3); });
    IgnoreErrors([&] { ctx.windows.Show(WindowId::Form1); });
    // A main window that stayed open beside this one is not activated by
    // the show: give it the new dates and status here.
    if (mainLoaded) IgnoreErrors([&] { ShowDbStatus(ctx); });
}

}  // namespace k738
