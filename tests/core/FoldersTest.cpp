// Folder layout and CreateFolder's results on real folders.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/Folders.h"
#include "support/Fakes.h"

namespace k738 {
namespace {

namespace fs = std::filesystem;
using test::Utf8;

const std::u16string S(1, Platform::kSeparator);

TEST(FoldersTest, LayoutUnderTheExecutableFolder) {
    AppState state;
    SetFolders(state, u"X" + S + u"app", u"K738");
    EXPECT_EQ(state.ExeFolder, u"X" + S + u"app");
    EXPECT_EQ(state.ExeName, u"K738");
    EXPECT_EQ(state.DbFolder, u"X" + S + u"app" + S + u"K738file" + S);
    EXPECT_EQ(state.TempFolder, u"X" + S + u"app" + S + u"K738file" + S + u"file" + S);
    EXPECT_EQ(LocalIndexPath(state), state.DbFolder + u"K738DIR.txt");
    EXPECT_EQ(BackupIndexPath(state), state.DbFolder + u"K738DIR.bak");
    EXPECT_EQ(SwapIndexPath(state), state.DbFolder + u"K738DIR.txttmp");
    EXPECT_EQ(ResultFilePath(state), state.DbFolder + u"K738DIR_tmp.txt");
    EXPECT_EQ(HistoryFilePath(state), state.DbFolder + u"K738.txt");
    EXPECT_EQ(SettingsFilePath(state), u"X" + S + u"app" + S + u"K738.ini");
    EXPECT_EQ(ServerPathFilePath(state), u"X" + S + u"app" + S + u"K738_spath.ini");
    SetFolders(state, u"X", u"Other");
    EXPECT_EQ(HistoryFilePath(state), u"X" + S + u"K738file" + S + u"Other.txt");
}

class CreateFolderTest : public ::testing::Test {
protected:
    test::TempDir dir;
    test::TestPlatform platform;
    AppState state;
    void SetUp() override { SetFolders(state, dir.u16(), u"K738"); }
    fs::path Db() const { return dir.path() / "K738file"; }
};

TEST_F(CreateFolderTest, FirstStartCreatesBothFoldersInOneCall) {
    const auto r = CreateFolder(platform, state.TempFolder, true);
    EXPECT_FALSE(r.existed);
    EXPECT_TRUE(r.created);
    EXPECT_TRUE(fs::is_directory(Db() / "file"));

    const auto again = CreateFolder(platform, state.TempFolder, true);
    EXPECT_TRUE(again.existed);
    EXPECT_FALSE(again.created);
}

TEST_F(CreateFolderTest, WithoutCreateNothingIsMade) {
    const auto r = CreateFolder(platform, state.TempFolder, false);
    EXPECT_FALSE(r.existed);
    EXPECT_FALSE(r.created);
    EXPECT_FALSE(fs::exists(Db()));
}

TEST_F(CreateFolderTest, FailuresAreResultsNotErrors) {
    dir.Write("K738file", "a file where the folder belongs");
    const auto blocked = CreateFolder(platform, state.TempFolder, true);
    EXPECT_FALSE(blocked.existed);
    EXPECT_FALSE(blocked.created);

    // A failing lookup counts as not found; the folder being there is no creation.
    fs::remove(Db());
    fs::create_directories(Db() / "file");
    platform.failFirstMatch = [](const std::u16string&) { return true; };
    const auto lookupFailed = CreateFolder(platform, state.TempFolder, true);
    EXPECT_FALSE(lookupFailed.existed);
    EXPECT_FALSE(lookupFailed.created);
}

}  // namespace
}  // namespace k738
