#include "history/History.h"

#include <algorithm>

#include "core/Folders.h"
#include "core/TextFile.h"

namespace k738 {

// One line is one item, taken whole (commas, quotes and spaces belong to
// it). An empty line holds no search text and is skipped, so it cannot end
// the list before the items that follow it.
void LoadHistory(Context& ctx) {
    auto& s = ctx.state;
    std::u16string text;
    try {
        text = ReadAnsiTextFile(ctx.platform, HistoryFilePath(s));
    } catch (...) {
        return;
    }
    std::int32_t counter = 0;
    for (auto& line : SplitTextLines(text)) {
        if (line.empty()) continue;
        if (counter == kHistorySlots) return;  // more than the slots: keep the first ones
        s.HistoryItems[static_cast<std::size_t>(counter++)] = std::move(line);
    }
    if (counter == 0) ctx.dialogs.Inform(u"err! 読み込むデータがありません。");
    s.HistoryFirst = 0;
    s.HistoryLast = counter - 1;
}

void SortHistory(AppState& s) {
    auto& items = s.HistoryItems;
    s.HistoryFirst = 0;
    const auto firstEmpty = std::find_if(items.begin(), items.end(), [](const auto& t) { return t.empty(); });
    s.HistoryLast = firstEmpty == items.end() ? kHistorySlots - 1
                                              : static_cast<std::int32_t>(firstEmpty - items.begin()) - 1;
    const auto begin = items.begin() + s.HistoryFirst;
    const auto end = items.begin() + s.HistoryLast + 1;
    // Ordinal comparison of UTF-16 code units.
    std::sort(begin, end);
    const auto dup = std::adjacent_find(begin, end);
    if (dup != end) {
        std::move(dup + 1, end, dup);
        (end - 1)->clear();
        --s.HistoryLast;
    }
}

void SaveHistory(Context& ctx) {
    const auto& s = ctx.state;
    if (s.HistoryLast < 0 || s.HistoryLast >= kHistorySlots) return;
    if (s.HistoryItems[static_cast<std::size_t>(s.HistoryLast)].empty()) {
        ctx.dialogs.Inform(u"err!　書き込むデータがありません。");
        return;
    }
    std::u16string out;
    for (auto i = std::max(s.HistoryFirst, 0); i <= s.HistoryLast; ++i)
        WriteTextLine(out, std::u16string_view(s.HistoryItems[static_cast<std::size_t>(i)]));
    IgnoreErrors([&] { WriteAnsiTextFile(ctx.platform, HistoryFilePath(s), out); });
}

void AddToHistory(Context& ctx) {
    auto& s = ctx.state;
    auto& view = ctx.MainWindow();
    const auto text = view.SearchText();
    if (text.empty()) return;
    if (s.HistoryLast >= kHistorySlots - 1) return;
    ++s.HistoryLast;
    s.HistoryItems[static_cast<std::size_t>(s.HistoryLast)] = text;
    SortHistory(s);
    SaveHistory(ctx);
    view.ClearHistoryEntries();
    for (auto i = s.HistoryFirst; i <= s.HistoryLast; ++i)
        view.AddHistoryEntry(s.HistoryItems[static_cast<std::size_t>(i)]);
    view.SetSearchText(text);
}

}  // namespace k738
