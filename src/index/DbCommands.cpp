#include "index/DbCommands.h"

#include "core/AfterSearch.h"
#include "core/Folders.h"
#include "index/IndexFiles.h"
#include "index/IndexStatus.h"
#include "index/SearchTable.h"
#include "index/Sync.h"

namespace k738 {

namespace {

const std::u16string kServerLabel = u"Server : ";
const std::u16string kLocalLabel = u"Local  : ";

bool Unavailable(const std::u16string& caption) { return caption.find(u"不可") != std::u16string::npos; }

}  // namespace

void ShowDbStatus(Context& ctx) {
    MainView& v = ctx.MainWindow();
    v.SetCaption(Control::L1, kServerLabel + ctx.state.ServerDate);
    v.SetCaption(Control::L2, kLocalLabel + ctx.state.LocalDate);
    DB_NEWO(ctx);
    ShowIndexStatus(ctx);
}

bool FileExistsCheck(Context& ctx, const std::u16string& path) { return ctx.platform.FileExists(path); }

void DB_NEWO(Context& ctx) {
    AppState& s = ctx.state;
    MainView& v = ctx.MainWindow();
    if (s.ServerDate == s.LocalDate) {
        s.DbIsCurrent = true;
        v.SetForeColor(Control::Check1, kCurrentText);
        v.SetCaption(Control::Check1, u"【データベース最新】");
        v.SetBackColor(Control::Command15, kCurrentButton);
    } else {
        s.DbIsCurrent = false;
        v.SetForeColor(Control::Check1, kStaleText);
        v.SetCaption(Control::Check1, u"【★データベース更新が必要】");
        v.SetBackColor(Control::Command15, kStaleButton);
    }
}

// An automatic update that does not end in a running fetch is not repeated
// in this run, nor is one whose fetch failed (see Form3_Timer1): without a
// local index every activation would otherwise start it again.
void db_inicopy(Context& ctx) {
    if (ctx.state.AutoFetchFailed) return;
    // A fetch is already pending (the update window is open): a second
    // activation must not announce and start it again.
    if (ctx.windows.IsLoaded(WindowId::Form3)) return;
    if (!ctx.platform.FirstMatchName(LocalIndexPath(ctx.state), MatchKinds::OrdinaryFiles).empty()) return;
    db_copy(ctx);
    if (!ctx.windows.IsLoaded(WindowId::Form3)) ctx.state.AutoFetchFailed = true;
}

// The status shown may be hours old: both dates are read again, and shown,
// before the command decides.
void db_copy(Context& ctx) {
    try {
        ReadServerDate(ctx);
        ReadLocalDate(ctx);
        ShowDbStatus(ctx);
        if (ctx.state.DbIsCurrent) {
            MainView& v = ctx.MainWindow();
            if (!Unavailable(v.Caption(Control::L1)) && !Unavailable(v.Caption(Control::L2))) {
                ctx.dialogs.Inform(u"データベースは最新です更新の必要はありません。");
            }
            return;
        }
        ctx.dialogs.Inform(u"データベース更新には数十秒かかります。");
        CheckServerAndUpdate(ctx);
        ShowDbStatus(ctx);
        if (ctx.windows.IsLoaded(WindowId::Form3)) ctx.windows.Unload(WindowId::Form1);
    } catch (...) {
        ctx.dialogs.Inform(u"更新異常");
    }
}

void Command15_Click(Context& ctx) {
    if (DeferWhileSearching(ctx, [&ctx] { Command15_Click(ctx); })) return;
    db_copy(ctx);
    if (ctx.windows.IsLoaded(WindowId::Form3)) ctx.state.FetchRequested = true;
}

void Command16_Click(Context& ctx) {
    if (DeferWhileSearching(ctx, [&ctx] { Command16_Click(ctx); })) return;
    try {
        ctx.platform.RunCommandLine(FolderWindowCommand(ctx.state.DbFolder));
    } catch (...) {
        ctx.dialogs.Inform(u"フォルダを開けませんでした。" + kCrLf + kCrLf + ctx.state.DbFolder);
    }
}

void Command17_Click(Context& ctx) {
    if (DeferWhileSearching(ctx, [&ctx] { Command17_Click(ctx); })) return;
    AppState& s = ctx.state;
    const std::u16string local = LocalIndexPath(s);
    const std::u16string backup = BackupIndexPath(s);
    const std::u16string swap = SwapIndexPath(s);
    if (!FileExistsCheck(ctx, local)) {
        ctx.dialogs.Inform(s.DbFolder + kIndexFileName + u"のファイルがありませんので処理出来ません。。");
        return;
    }
    if (!FileExistsCheck(ctx, backup)) {
        ctx.dialogs.Inform(s.DbFolder + kBackupFileName + u"のファイルがありませんので処理出来ません。");
        return;
    }

    // The swap copy first, as it stays afterwards; then the two exchanged
    // contents are prepared beside the files and renamed into place
    // (IndexFiles.h), so that a failure, a kill or a power cut never leaves
    // one content only in the swap copy.
    Platform& p = ctx.platform;
    IndexChange change = IndexChange::NothingChanged;
    bool busy = false;
    const TablesPaused tables(ctx);
    try {
        const auto lock = LockIndexFiles(ctx);
        busy = !lock;
        if (busy) throw PlatformError("the index files are being changed by another instance", FileFault::InUse);
        for (const auto& path : {local, backup, swap}) IgnoreErrors([&] { p.MakeWritable(path); });
        try {
            p.CopyFileOver(local, swap);
            p.CopyFileOver(backup, NewLocalIndexPath(s));
            p.CopyFileOver(swap, NewBackupIndexPath(s));
        } catch (...) {
            DiscardIndexChange(ctx);
            throw;
        }
        change = CommitIndexChange(ctx, true);
        if (change == IndexChange::Done) SwapSearchTables(ctx);
    } catch (...) {
        change = IndexChange::NothingChanged;
    }
    // Each failure names where the two index contents are now.
    const std::u16string head = u"検索用ファイルの入れ替えに失敗しました。" + kCrLf + kCrLf;
    if (change == IndexChange::NothingChanged) {
        ctx.dialogs.Inform(head + u"ファイルは入れ替えていません。" + kCrLf + u"検索用データ: " + local + kCrLf +
                           u"一つ前の検索用データ: " + backup +
                           (busy ? kCrLf + kCrLf + OtherInstanceUpdatingText() : std::u16string()));
    } else if (change == IndexChange::OldIndexWaits) {
        ctx.dialogs.Inform(head + u"入れ替え前の検索用データ: " + swap + kCrLf + u"一つ前の検索用データ: " + local +
                           u" (検索に使われます)");
    }
    // The files may have changed even after a failure: show what is on disk.
    ReadServerDate(ctx);
    ReadLocalDate(ctx);
    ShowDbStatus(ctx);
}

}  // namespace k738
