// K738.exe's main window drives a search: from Enter in the edit field of
// Combo1 until the list holds every hit and is painted, in a real Win32
// window (run under Wine on a virtual display by bench/run-wine). Three
// searches: 5001 hits, 2728 hits (both after the 1000-hit question is
// answered "go on"), and one hit. Beside each, the same scan without the window; the
// difference, less writing the result file, is the window's own work. Prints the medians of the rounds (5,
// or the number given), the window's processor time, and fails when the
// window adds more than 50 ms.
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
#include "search/SearchCommands.h"
#include "text/Decimal.h"
#include "win32/Win32Clipboard.h"
#include "win32/Win32WindowHost.h"
#include "windows/Form1Logic.h"

namespace {

using namespace k738;
using namespace k738::bench;

constexpr int kDefaultRounds = 5;

void Pump() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) win32::Win32WindowHost::Dispatch(message);
}

double ProcessorMs() {
    FILETIME created, exited, kernel, user;
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    const auto value = [](const FILETIME& t) {
        return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return static_cast<double>(value(kernel) + value(user)) / 10'000.0;
}

struct Figures {
    double scan = 0, file = 0, window = 0, counted = 0, processor = 0;
    // What the window adds to the scan and its result file.
    double Added() const { return window - scan - file; }
};

// One search of the given hits, rounds times; false on a wrong outcome.
bool TimeSearch(Platform& platform, AppState& app, win32::Win32WindowHost& windows, int hits, int rounds,
                Figures& out) {
    if (WriteIndex(platform, app, hits) != hits) {
        std::fprintf(stderr, "window_win32: the index does not hold %d hits\n", hits);
        return false;
    }
    win32::Form1Window& form = *windows.form1Window();
    MainView& view = windows.MainWindow();
    const HWND edit = form.combo1().edit;
    const HWND list = form.control(Control::List1).hwnd;
    const std::u16string countText = u"検索結果： " + DecimalText(hits) + u"件";

    std::vector<double> scanMs, fileMs, windowMs, countedMs, processorMs;
    for (int round = 0; round < rounds; ++round) {
        const Parts parts = TimeParts(platform, app, view);
        if (parts.hits != hits) {
            std::fprintf(stderr, "window_win32: the scan found %lld hits\n", static_cast<long long>(parts.hits));
            return false;
        }
        Pump();

        // Enter in Combo1's edit field; then the window's events until the
        // list box holds every hit, and its painting.
        SetWindowTextW(edit, reinterpret_cast<const wchar_t*>(kSearchText));
        view.SetCaption(Control::Label_HIT, u"");
        const double p0 = ProcessorMs();
        const auto w0 = Steady::now();
        SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
        countedMs.push_back(Ms(Steady::now() - w0));
        Pump();
        RedrawWindow(list, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        GdiFlush();
        const double windowTime = Ms(Steady::now() - w0);
        processorMs.push_back(ProcessorMs() - p0);
        if (view.Caption(Control::Label_HIT) != countText) {
            std::fprintf(stderr, "window_win32: no count text after the search\n");
            return false;
        }
        const LRESULT listed = SendMessageW(list, LB_GETCOUNT, 0, 0);
        if (listed != hits) {
            std::fprintf(stderr, "window_win32: the list holds %ld of %d hits\n", static_cast<long>(listed), hits);
            return false;
        }
        scanMs.push_back(parts.scan);
        fileMs.push_back(parts.file);
        windowMs.push_back(windowTime);
        std::fprintf(stderr, "round %d: %.0f ms\n", round + 1, windowTime);
    }
    out = Figures{Median(scanMs), Median(fileMs), Median(windowMs), Median(countedMs), Median(processorMs)};
    return true;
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

    WindowHandlers handlers;
    handlers.form1.activate = [&ctx] { Form1_Activate(ctx); };
    handlers.form1.combo1KeyDown = [&ctx](int key) { Combo1_KeyDown(ctx, key); };
    windows.SetHandlers(handlers);
    windows.Show(WindowId::Form1);
    Pump();

    bool withinBudget = true, ran = true;
    for (const int hits : {5001, 2728, 1}) {
        Figures f;
        if (!TimeSearch(platform, app, windows, hits, rounds, f)) {
            ran = false;
            break;
        }
        const bool ok = f.Added() <= kAddedLimitMs;
        withinBudget = withinBudget && ok;
        std::printf("EnterToFilledAndPainted%dHits (median of %d rounds)\n", hits, rounds);
        std::printf(
            "  scan_ms=%.2f file_ms=%.2f window_ms=%.2f count_text_ms=%.2f added_ms=%.2f window_cpu_ms=%.2f "
            "added_ok=%d\n",
            f.scan, f.file, f.window, f.counted, f.Added(), f.processor, ok ? 1 : 0);
    }
    windows.Unload(WindowId::Form1);
    Pump();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    if (!ran) return 1;
    if (!withinBudget) std::fprintf(stderr, "window_win32: the window adds more than %.0f ms\n", kAddedLimitMs);
    return withinBudget ? 0 : 1;
}
