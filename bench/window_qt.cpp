// The main window drives a search of 5001 hits: from Enter in Combo1 to the
// count text, offscreen. Beside it the same scan without the window (no list,
// no scroll range, no result file); the difference is the window's own work.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Folders.h"
#include "platform/SystemPlatform.h"
#include "search/SearchCommands.h"
#include "search/SearchSinks.h"
#include "search/engine/Scan.h"
#include "ui/Form1Logic.h"
#include "ui/qt/QtClipboard.h"
#include "ui/qt/QtWindowHost.h"

namespace {

using namespace k738;
using Clock = std::chrono::steady_clock;

constexpr int kEvery = 40;                   // every 40th line is a hit
constexpr int kLines = 5000 * kEvery + 1;  // 5001 hits

class BenchDialogs : public Dialogs {
public:
    // Cancel at the 1000-hit question, OK for anything else.
    Answer Show(const Message& message) override {
        return message.buttons == Buttons::OK ? Answer::OK : Answer::Cancel;
    }
};

// The window search's limits and result file, without a list.
struct CountingSink : ListingSink {
    using ListingSink::ListingSink;
    void List(std::u16string_view, std::string_view) override {}
};

QApplication& App() {
    static int argc = 1;
    static char name[] = "window_qt";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void BM_EnterToCountText5001Hits(benchmark::State& state) {
    App();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "k738_window_bench";
    std::filesystem::create_directories(folder / "K738file" / "file");

    const auto system = CreateSystemPlatform();
    Platform& platform = *system;
    qt::QtClipboard clipboard;
    BenchDialogs dialogs;
    qt::QtWindowHost windows;
    AppState app;
    SetFolders(app, folder.u16string(), u"K738");
    Context ctx{app, platform, clipboard, dialogs, windows};

    std::u16string index;
    int hits = 0;
    for (int i = 0; i < kLines; ++i) {
        std::string digits = std::to_string(i);
        digits.insert(0, 7 - digits.size(), '0');
        const std::u16string n(digits.begin(), digits.end());
        index += u"\\\\FS01\\共有\\営業部\\2024年度\\顧客別フォルダ_" + n.substr(0, 3) + u"\\";
        if (i % kEvery == 0) {
            index += u"週報_";
            ++hits;
        } else {
            index += u"見積書_";
        }
        index += n + u".xlsx\r\n";
    }
    platform.WriteFileReplacing(LocalIndexPath(app), platform.ToAnsi(index));
    if (hits != 5001) {
        state.SkipWithError("index does not hold 5001 hits");
        return;
    }

    WindowHandlers handlers;
    handlers.form1.activate = [&ctx] { Form1_Activate(ctx); };
    handlers.form1.combo1KeyDown = [&ctx](int key) { Combo1_KeyDown(ctx, key); };
    windows.SetHandlers(handlers);
    windows.Show(WindowId::Form1);
    QCoreApplication::processEvents();
    qt::Form1Window& form = *windows.form1Window();
    auto* label = static_cast<QLabel*>(form.control(Control::Label_HIT));

    std::vector<double> scanMs, windowMs, fileMs, listMs;
    for (auto _ : state) {
        // The scan alone.
        engine::ScanRequest request;
        request.indexPath = platform.LocalPath(LocalIndexPath(app));
        request.searchText = u"週報";
        request.caseMode = engine::CaseMode::IgnoreCase;
        CountingSink sink(u"");
        const auto s0 = Clock::now();
        const engine::ScanResult scan = engine::SearchIndex(platform, request, sink);
        const auto s1 = Clock::now();
        if (sink.Listed() != 5001) state.SkipWithError("scan did not find 5001 hits");
        // The scan writing the result file.
        CountingSink fileSink(ResultFilePath(app));
        const auto f0 = Clock::now();
        engine::SearchIndex(platform, request, fileSink);
        const auto f1 = Clock::now();
        // The scan filling the list through the window's view.
        struct ListSink : ListingSink {
            MainView& view;
            explicit ListSink(MainView& v) : ListingSink(u""), view(v) {}
            void List(std::u16string_view line, std::string_view) override {
                AddListItemWithScroll(view, std::u16string(line));
            }
        } listSink(form);
        form.ClearHits();
        const auto l0 = Clock::now();
        engine::SearchIndex(platform, request, listSink);
        const auto l1 = Clock::now();
        form.ClearHits();

        // The window: Enter in Combo1 until the count text is there.
        form.combo1()->setEditText(QStringLiteral("週報"));
        label->setText(QString());
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        const auto w0 = Clock::now();
        QApplication::sendEvent(form.combo1()->lineEdit(), &enter);
        const auto w1 = Clock::now();
        if (label->text() != QStringLiteral("検索結果： 5001件")) state.SkipWithError("no count text");

        const double scanTime = std::chrono::duration<double, std::milli>(s1 - s0).count();
        const double windowTime = std::chrono::duration<double, std::milli>(w1 - w0).count();
        scanMs.push_back(scanTime);
        fileMs.push_back(std::chrono::duration<double, std::milli>(f1 - f0).count() - scanTime);
        listMs.push_back(std::chrono::duration<double, std::milli>(l1 - l0).count() - scanTime);
        windowMs.push_back(windowTime);
        state.SetIterationTime(windowTime / 1000.0);
        // Paint what the search left, outside the measured span.
        QCoreApplication::processEvents();
    }
    const double scan = Median(scanMs), window = Median(windowMs);
    state.counters["scan_ms"] = scan;
    state.counters["window_ms"] = window;
    state.counters["added_ms"] = window - scan;
    state.counters["file_ms"] = Median(fileMs);
    state.counters["list_ms"] = Median(listMs);
    state.counters["added_ok"] = window - scan <= 50.0 ? 1 : 0;
    windows.Unload(WindowId::Form1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

BENCHMARK(BM_EnterToCountText5001Hits)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
