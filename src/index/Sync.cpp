#include "index/Sync.h"

#include "core/Folders.h"

namespace k738 {

namespace {

const std::u16string kDateUnavailable = u"取得不可";
const std::u16string kFetchFailed = u"検索用ファイル更新異常です。";

// Temporaries of the fetch, in DbFolder; removed or renamed before it ends.
const std::u16string kFetchTempName = u"K738DIR.txt.new";
const std::u16string kBackupTempName = u"K738DIR.bak.new";

bool Found(Platform& platform, const std::u16string& path) {
    return !platform.FirstMatchName(path, MatchKinds::OrdinaryFiles).empty();
}

// An existence test that fails counts as found.
bool FoundOrFailed(Platform& platform, const std::u16string& path) {
    try {
        return Found(platform, path);
    } catch (...) {
        return true;
    }
}

void ReadDate(Platform& platform, const std::u16string& path, std::u16string& date) {
    try {
        std::u16string text = platform.DateLastModifiedText(path);  // fails when missing
        if (Found(platform, path)) date = std::move(text);
    } catch (...) {
        date = kDateUnavailable;
    }
}

void RemoveQuietly(Platform& platform, const std::u16string& path) {
    IgnoreErrors([&] {
        if (platform.FileExists(path)) platform.RemoveFile(path);
    });
}

}  // namespace

bool ServerIndexExists(Context& ctx) { return Found(ctx.platform, ctx.state.ServerIndexPath); }

void ReadServerDate(Context& ctx) { ReadDate(ctx.platform, ctx.state.ServerIndexPath, ctx.state.ServerDate); }

void ReadLocalDate(Context& ctx) { ReadDate(ctx.platform, LocalIndexPath(ctx.state), ctx.state.LocalDate); }

// A server that cannot be tested (an unreachable or unmounted share, no
// access) is a missing server: the user is told, and the dates read again
// show that an update is needed.
void CheckServerAndUpdate(Context& ctx) {
    bool found = false;
    try {
        found = ServerIndexExists(ctx);
    } catch (...) {
        found = false;
    }
    if (found) {
        CompareAndUpdate(ctx);
        return;
    }
    const std::u16string twoBreaks = kCrLf + kCrLf;
    ctx.dialogs.Inform(u"サーバーが見つかりません。" + twoBreaks + u"サーバーがなくとも、" + twoBreaks +
                       u"ローカルに検索ファイルが存在すれば、検索操作は可能です。" + twoBreaks +
                       u"(検索データが古い場合があります。メニューの日付を確認して下さい。)" + twoBreaks +
                       u"サーバーがなければファイルを開く事は出来ません。");
    ReadServerDate(ctx);
    ReadLocalDate(ctx);
}

void CompareAndUpdate(Context& ctx) {
    AppState& s = ctx.state;
    const bool server = FoundOrFailed(ctx.platform, s.ServerIndexPath);
    const bool local = FoundOrFailed(ctx.platform, LocalIndexPath(s));
    if (server && local) {
        IgnoreErrors([&] { ReadServerDate(ctx); });
        IgnoreErrors([&] { ReadLocalDate(ctx); });
        if (s.ServerDate != s.LocalDate) {
            IgnoreErrors([&] { ctx.windows.Show(WindowId::Form3); });
        } else {
            IgnoreErrors([&] { ctx.windows.Show(WindowId::Form1); });
        }
    } else if (server) {
        IgnoreErrors([&] { ReadServerDate(ctx); });
        IgnoreErrors([&] { ctx.windows.Show(WindowId::Form3); });
    } else if (local) {
        s.ServerDate = kDateUnavailable;
        IgnoreErrors([&] { ReadLocalDate(ctx); });
    } else {
        s.ServerDate = kDateUnavailable;
        s.LocalDate = kDateUnavailable;
    }
}

// The server file is first copied beside the local index; the local index is
// replaced only by a rename, so a copy that breaks off leaves it untouched.
bool FetchServerIndex(Context& ctx, const Platform::CopyProgress& progress) {
    AppState& s = ctx.state;
    Platform& p = ctx.platform;
    const std::u16string local = LocalIndexPath(s);
    const std::u16string backup = BackupIndexPath(s);
    const std::u16string fetched = s.DbFolder + kFetchTempName;
    const std::u16string previous = s.DbFolder + kBackupTempName;
    bool haveBackupCopy = false;
    bool localReplaced = false;
    try {
        p.CopyFileOver(s.ServerIndexPath, fetched, progress);
        if (Found(p, local)) {
            p.CopyFileOver(local, previous);
            haveBackupCopy = true;
        }
        p.ReplaceFile(fetched, local);
        localReplaced = true;
        if (haveBackupCopy) p.ReplaceFile(previous, backup);
    } catch (...) {
        // The old local index is still in its copy: put it back.
        if (localReplaced) IgnoreErrors([&] { p.ReplaceFile(previous, local); });
        RemoveQuietly(p, fetched);
        RemoveQuietly(p, previous);
        ctx.dialogs.Inform(kFetchFailed);
        return false;
    }
    ReadLocalDate(ctx);
    return true;
}

}  // namespace k738
