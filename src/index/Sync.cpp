#include "index/Sync.h"

#include "core/Folders.h"
#include "index/IndexFiles.h"

namespace k738 {

namespace {

const std::u16string kDateUnavailable = u"取得不可";
const std::u16string kFetchFailed = u"検索用ファイル更新異常です。";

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

// The server's index is a file: a path that ends with a separator names a
// folder, which is no index, whatever it holds.
bool ServerIndexFound(Platform& platform, const std::u16string& path) {
    return !EndsWithSeparator(path) && Found(platform, path);
}

void ReadDate(Platform& platform, const std::u16string& path, std::u16string& date) {
    try {
        std::u16string text = platform.DateLastModifiedText(path);  // fails when missing
        if (Found(platform, path)) date = std::move(text);
    } catch (...) {
        date = kDateUnavailable;
    }
}

// Another instance in the same folder may have fetched the server copy
// meanwhile: fetching it again would put that copy in the backup's place too.
bool AlreadyCurrent(Context& ctx) {
    try {
        Platform& p = ctx.platform;
        const std::u16string local = LocalIndexPath(ctx.state);
        return Found(p, local) && p.DateLastModifiedText(local) == p.DateLastModifiedText(ctx.state.ServerIndexPath);
    } catch (...) {
        return false;
    }
}

}  // namespace

bool ServerIndexExists(Context& ctx) { return ServerIndexFound(ctx.platform, ctx.state.ServerIndexPath); }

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
    const bool server = !EndsWithSeparator(s.ServerIndexPath) && FoundOrFailed(ctx.platform, s.ServerIndexPath);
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

// The server file is copied whole beside the local index, the local index
// beside the backup; two renames then put them in place (IndexFiles.h), so
// that no kill, power cut or failure loses a version of the index.
bool FetchServerIndex(Context& ctx, const Platform::CopyProgress& progress) {
    AppState& s = ctx.state;
    Platform& p = ctx.platform;
    const std::u16string local = LocalIndexPath(s);
    std::unique_ptr<FolderLock> lock;
    bool withBackup = false;
    try {
        lock = LockIndexFiles(ctx);
        if (!lock) {
            ctx.dialogs.Inform(kFetchFailed + kCrLf + kCrLf + OtherInstanceUpdatingText());
            return false;
        }
        if (AlreadyCurrent(ctx)) {
            ReadLocalDate(ctx);
            return true;
        }
        IgnoreErrors([&] { p.MakeWritable(local); });
        IgnoreErrors([&] { p.MakeWritable(BackupIndexPath(s)); });
        p.CopyFileOver(s.ServerIndexPath, NewLocalIndexPath(s), progress);
        withBackup = Found(p, local);
        if (withBackup) p.CopyFileOver(local, NewBackupIndexPath(s));
    } catch (...) {
        if (lock) DiscardIndexChange(ctx);
        lock.reset();
        ctx.dialogs.Inform(kFetchFailed);
        return false;
    }
    const IndexChange change = CommitIndexChange(ctx, withBackup);
    lock.reset();
    // What is on disk now, whenever the local index changed.
    if (change != IndexChange::NothingChanged) ReadLocalDate(ctx);
    if (change == IndexChange::Done) return true;
    ctx.dialogs.Inform(kFetchFailed);
    return false;
}

}  // namespace k738
