// The "CH" swap of the local index and its backup, broken off at each of its
// three copies (disk full or a file in use): one message, and both index
// contents are still on disk, the one in use for searching whole.
#include <gtest/gtest.h>

#include "core/Folders.h"
#include "index/DbCommands.h"
#include "reliability/Reliability.h"

namespace k738::test {
namespace {

namespace fs = std::filesystem;

class SwapFaults : public ::testing::TestWithParam<int> {};

TEST_P(SwapFaults, KeepBothIndexContents) {
    IndexFixture f;
    IndexFixture::Put(f.serverFile, "server\r\n", kT2);
    IndexFixture::Put(f.localFile, "current\r\n", kT2);
    IndexFixture::Put(f.backupFile, "previous\r\n", kT1);
    const int failing = GetParam();
    int copies = 0;
    f.app.platform.failCopy = [&](const std::u16string&, const std::u16string&) { return ++copies == failing; };

    Command17_Click(f.app.ctx);
    ASSERT_EQ(f.app.dialogs.shown.size(), 1u);
    EXPECT_EQ(f.app.dialogs.shown[0].text.rfind(u"検索用ファイルの入れ替えに失敗しました。", 0), 0u);
    std::multiset<std::string> contents;
    for (const auto& [name, bytes] : Snapshot(f.dbFolder)) contents.insert(bytes);
    EXPECT_TRUE(contents.count("current\r\n"));
    EXPECT_TRUE(contents.count("previous\r\n"));
    const std::string inUse = IndexFixture::Read(f.localFile);
    EXPECT_TRUE(inUse == "current\r\n" || inUse == "previous\r\n");
}

INSTANTIATE_TEST_SUITE_P(Reliability, SwapFaults, ::testing::Values(1, 2, 3),
                         [](const auto& info) { return "Copy" + std::to_string(info.param) + "Fails"; });

}  // namespace
}  // namespace k738::test
