// The history loader with sorting, an addition and the save: the input is
// the history file (CP932). After the start-up steps the list is sorted,
// bounded and free of empty items; an addition rewrites the file with the
// list, and loading that file again gives the same list.
#include <algorithm>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/Folders.h"
#include "history/History.h"

using namespace k738;
using k738::fuzz::World;

namespace {

std::vector<std::u16string> List(const AppState& s) {
    FUZZ_CHECK(s.HistoryFirst == 0);
    FUZZ_CHECK(s.HistoryLast >= -1 && s.HistoryLast < kHistorySlots);
    return {s.HistoryItems.begin(), s.HistoryItems.begin() + s.HistoryLast + 1};
}

void CheckList(const std::vector<std::u16string>& list) {
    FUZZ_CHECK(std::is_sorted(list.begin(), list.end()));
    for (const auto& item : list) FUZZ_CHECK(!item.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    World& world = World::Get();
    const auto file = world.DbFolder() / "K738.txt";
    World::Put(file, fuzz::Bytes(data, size));

    auto run = world.Fresh();
    AppState& s = run->state;
    LoadHistory(run->ctx);
    SortHistory(s);
    CheckList(List(s));
    FUZZ_CHECK(run->dialogs.shown.size() <= 1);

    // An addition, as a search with hits makes it.
    const std::u16string text = u"k738 検索";
    run->windows.view.SetCaption(Control::Combo1, text);
    const auto before = List(s);
    AddToHistory(run->ctx);
    const auto after = List(s);
    CheckList(after);
    FUZZ_CHECK(run->windows.view.Caption(Control::Combo1) == text);
    if (before.size() == kHistorySlots) {
        FUZZ_CHECK(after == before);
        return 0;
    }
    FUZZ_CHECK(std::binary_search(after.begin(), after.end(), text));
    FUZZ_CHECK(run->windows.view.comboItems == after);

    // The file now holds the list; texts the code page cannot hold aside,
    // a new start reads the same list back.
    bool exact = true;
    for (const auto& item : after) exact = exact && world.platform.FromAnsi(world.platform.ToAnsi(item)) == item;
    if (!exact || std::adjacent_find(after.begin(), after.end()) != after.end()) return 0;
    auto again = world.Fresh();
    LoadHistory(again->ctx);
    SortHistory(again->state);
    FUZZ_CHECK(List(again->state) == after);
    FUZZ_CHECK(again->dialogs.shown.empty());
    return 0;
}
