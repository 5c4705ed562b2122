// The hit list's model: batching until the control is told, the extent it
// takes once per change, the orders of the context menu, and the presence
// of each hit's file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "windows/HitList.h"

namespace k738::test {
namespace {

using Texts = std::vector<std::u16string>;

Texts Shown(const HitList& list) {
    Texts rows;
    for (int row = 0; row < list.Shown(); ++row) rows.push_back(list.RowText(row));
    return rows;
}

TEST(HitList, RowsWaitForTheFlushAndOnlyTheFirstOfABatchAsksForOne) {
    HitList list;
    EXPECT_TRUE(list.Add(u"a"));
    EXPECT_FALSE(list.Add(u"b"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.Shown(), 0);
    EXPECT_EQ(list.HitAt(0), -1);
    EXPECT_TRUE(list.Flush());
    EXPECT_FALSE(list.Flush());  // nothing new: the control is not told again
    EXPECT_EQ(Shown(list), (Texts{u"a", u"b"}));
    EXPECT_TRUE(list.Add(u"c"));  // a new batch
    EXPECT_EQ(list.Shown(), 2);
    list.Flush();
    EXPECT_EQ(Shown(list), (Texts{u"a", u"b", u"c"}));
}

TEST(HitList, TheExtentIsTakenOnceAfterEachChangeAndOutlivesANewSearch) {
    HitList list;
    EXPECT_FALSE(list.TakeExtentChange());
    list.SetExtent(500);
    list.SetExtent(700);
    EXPECT_TRUE(list.TakeExtentChange());
    EXPECT_FALSE(list.TakeExtentChange());
    list.SetExtent(700);  // the same value: nothing to tell
    EXPECT_FALSE(list.TakeExtentChange());
    list.Add(u"x");
    list.Clear();
    EXPECT_EQ(list.Extent(), 700);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Shown(), 0);
    EXPECT_FALSE(list.HasPending());
}

TEST(HitList, OrdersSortTheShownRowsAndKeepTheIndexOrderOfEqualKeys) {
    const Texts hits = {
        u"\\\\FS\\b\\Zeta.xlsx", u"\\\\FS\\a\\beta.doc", u"\\\\FS\\a\\", u"\\\\FS\\c\\alpha", u"\\\\FS\\b\\beta.doc",
        u"\\\\FS\\a\\Alpha.DOC",
    };
    struct Case {
        HitOrder order;
        std::vector<int> rows;  // hits by row
    };
    const Case cases[] = {
        {HitOrder::Index, {0, 1, 2, 3, 4, 5}},
        // By name without ASCII case; the folder row has an empty name.
        {HitOrder::Name, {2, 3, 5, 1, 4, 0}},
        // By folder, then name.
        {HitOrder::Folder, {2, 5, 1, 4, 0, 3}},
        // By extension without case (none first), then name.
        {HitOrder::Extension, {2, 3, 5, 1, 4, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.order));
        HitList list;
        list.SetOrder(c.order);
        for (const auto& hit : hits) list.Add(hit);
        list.Flush();
        std::vector<int> rows;
        for (int row = 0; row < list.Shown(); ++row) {
            rows.push_back(list.HitAt(row));
            EXPECT_EQ(list.RowOf(list.HitAt(row)), row);
        }
        EXPECT_EQ(rows, c.rows);
        // The index order stays what HitText-like readers see.
        for (int hit = 0; hit < list.Count(); ++hit) EXPECT_EQ(list.Text(hit), hits[static_cast<std::size_t>(hit)]);
    }
}

TEST(HitList, AnOrderChosenLaterSortsWhatIsShownAndRowsOfALaterBatchAreSortedIn) {
    HitList list;
    list.Add(u"c\\3.txt");
    list.Add(u"a\\1.txt");
    list.Flush();
    list.SetOrder(HitOrder::Name);
    EXPECT_EQ(Shown(list), (Texts{u"a\\1.txt", u"c\\3.txt"}));
    list.Add(u"b\\2.txt");
    EXPECT_EQ(Shown(list), (Texts{u"a\\1.txt", u"c\\3.txt"}));  // not shown before the flush
    list.Flush();
    EXPECT_EQ(Shown(list), (Texts{u"a\\1.txt", u"b\\2.txt", u"c\\3.txt"}));
    list.SetOrder(HitOrder::Index);
    EXPECT_EQ(Shown(list), (Texts{u"c\\3.txt", u"a\\1.txt", u"b\\2.txt"}));
    // The order is kept over a new search.
    list.SetOrder(HitOrder::Folder);
    list.Clear();
    list.Add(u"z\\1");
    list.Add(u"y\\1");
    list.Flush();
    EXPECT_EQ(Shown(list), (Texts{u"y\\1", u"z\\1"}));
}

TEST(HitList, EachHitIsCheckedOnceAndResultsOfAnEarlierSearchAreDropped) {
    HitList list;
    list.Add(u"a");
    list.Add(u"b");
    list.Flush();
    const auto first = list.Generation();
    EXPECT_TRUE(list.StartCheck(1));
    EXPECT_FALSE(list.StartCheck(1));
    EXPECT_EQ(list.Presence(1), HitPresence::Asked);
    EXPECT_TRUE(list.SetPresence(first, 1, false));
    EXPECT_EQ(list.Presence(1), HitPresence::Missing);
    EXPECT_FALSE(list.StartCheck(1));
    EXPECT_EQ(list.Presence(0), HitPresence::Unknown);

    list.StartCheck(0);
    list.Clear();
    list.Add(u"c");
    list.Flush();
    EXPECT_NE(list.Generation(), first);
    EXPECT_FALSE(list.SetPresence(first, 0, true));  // a result for the search before
    EXPECT_EQ(list.Presence(0), HitPresence::Unknown);
    EXPECT_FALSE(list.SetPresence(list.Generation(), 5, true));  // no such hit
}

TEST(HitList, KeyPartsOfAHit) {
    struct Case {
        std::u16string text, name, folder, extension;
    };
    const Case cases[] = {
        {u"\\\\FS\\共有\\見積.xlsx", u"見積.xlsx", u"\\\\FS\\共有\\", u"xlsx"},
        {u"\\\\FS\\共有\\", u"", u"\\\\FS\\共有\\", u""},
        {u"README", u"README", u"", u""},
        {u"a\\.profile", u".profile", u"a\\", u"profile"},
        {u"a\\b.tar.gz", u"b.tar.gz", u"a\\", u"gz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HitName(c.text), c.name);
        EXPECT_EQ(HitFolder(c.text), c.folder);
        EXPECT_EQ(HitExtension(c.text), c.extension);
    }
}

}  // namespace
}  // namespace k738::test
