// K738.exe's main window drives a search of 5001 hits: from Enter in the
// edit field of Combo1 to the count text, in a real Win32 window (run under
// Wine on a virtual display by bench/run-wine). Beside it the same scan
// without the window; the difference is the window's own work. Prints the
// medians of the rounds (5, or the number given) and whether the window
// adds at most 50 ms.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowSearchBench.h"
#include "core/Context.h"
#include "platform/SystemPlatform.h"
#include "win32/Win32Clipboard.h"
#include "search/SearchCommands.h"
#include "windows/Form1Logic.h"
#include "win32/Win32WindowHost.h"

namespace {

using namespace k738;
using namespace k738::bench;

constexpr int kDefaultRounds = 5;

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) win32::Win32WindowHost::Dispatch(message);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultRounds;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "k738_window_bench";
    std::filesystem::create_directories(folder / "K738file" / "file");

    const auto system = CreateSystemPlatform();
    Platform& platform = *system;
    Win32Clipboard clipboard;
    BenchDialogs dialogs;
    win32::Win32WindowHost windows;
    AppState app;
    SetFolders(app, folder.u16string(), u"K738");
    Context ctx{app, platform, clipboard, dialogs, windows};

    if (WriteIndex(platform, app) != 5001) {
        std::fprintf(stderr, "window_win32: the index does not hold 5001 hits\n");
        return 1;
    }

    WindowHandlers handlers;
    handlers.form1.activate = [&ctx] { Form1_Activate(ctx); };
    handlers.form1.combo1KeyDown = [&ctx](int key) { Combo1_KeyDown(ctx, key); };
    windows.SetHandlers(handlers);
    windows.Show(WindowId::Form1);
    Pump();
    win32::Form1Window& form = *windows.form1Window();
    MainView& view = windows.MainWindow();
    const HWND edit = form.combo1().edit;

    std::vector<double> scanMs, windowMs, fileMs, listMs;
    for (int round = 0; round < rounds; ++round) {
        const auto r0 = Steady::now();
        const Parts parts = TimeParts(platform, app, view);
        if (parts.hits != 5001) {
            std::fprintf(stderr, "window_win32: the scan found %lld hits\n", static_cast<long long>(parts.hits));
            return 1;
        }

        // The window: Enter in Combo1's edit field until the count text is there.
        SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(kSearchText));
        view.SetCaption(Control::Label_HIT, u"");
        const auto w0 = Steady::now();
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        const double windowTime = Ms(Steady::now() - w0);
        if (view.Caption(Control::Label_HIT) != u"検索結果： 5001件") {
            std::fprintf(stderr, "window_win32: no count text after the search\n");
            return 1;
        }
        scanMs.push_back(parts.scan);
        fileMs.push_back(parts.file);
        listMs.push_back(parts.list);
        windowMs.push_back(windowTime);
        // Paint what the search left, outside the measured span.
        Pump();
        std::fprintf(stderr, "round %d: %.0f ms\n", round + 1, Ms(Steady::now() - r0));
    }

    const double scan = Median(scanMs), window = Median(windowMs);
    std::printf("EnterToCountText5001Hits (median of %d rounds)\n", rounds);
    std::printf("  scan_ms=%.2f window_ms=%.2f added_ms=%.2f file_ms=%.2f list_ms=%.2f added_ok=%d\n", scan, window,
                window - scan, Median(fileMs), Median(listMs), window - scan <= kAddedLimitMs ? 1 : 0);
    windows.Unload(WindowId::Form1);
    Pump();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return 0;
}
