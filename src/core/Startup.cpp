/*
 * Runs the start sequence and looks after the file that holds the server index path. Main sets the
 * folders first because the later paths are built from them, then loads the settings and server
 * path, then the history, and finally shows Form1. Its steps run separately inside IgnoreErrors,
 * so one that fails does not keep the next from running.
 */
#include "core/Startup.h"

#include "core/Folders.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "history/History.h"
#include "index/Sync.h"

namespace k738 {

std::u16string DefaultServerIndexPath() { return K738_DEFAULT_SERVER_INDEX_PATH; }
std::u16string ExampleServerHost() { return K738_EXAMPLE_SERVER_HOST; }

void Main(Context& ctx) {
    auto& s = ctx.state;
    IgnoreErrors([&] { SetFolders(s, ctx.platform.ExecutableFolder(), ctx.platform.ExecutableName()); });
    // TempFolder lies inside DbFolder, so creating its whole tree also provides the folder for the
    // index and history files.
    IgnoreErrors([&] { CreateFolder(ctx.platform, s.TempFolder, true); });
    IgnoreErrors([&] { LoadSettings(ctx); });
    IgnoreErrors([&] { LoadServerPath(ctx); });

    // Set only once EditServerPath has returned. If that throws, the flag stays false and the
    // start continues with the default path in memory, not saved.
    bool ended = false;
    IgnoreErrors([&] {
        // Still empty when LoadServerPath could not read the file or its first field was empty.
        if (!s.ServerIndexPath.empty()) return;
        ctx.dialogs.Inform(u"データベースの場所が指定されていません。");
        s.ServerIndexPath = DefaultServerIndexPath();
        bool found = true;  // a failing lookup counts as found
        try {
            found = !ctx.platform.FirstMatchName(s.ServerIndexPath, MatchKinds::OrdinaryFiles).empty();
        } catch (...) {
        }
        if (found) {
            SaveServerPath(ctx);
            ctx.dialogs.Inform(u"初期設定しました。再度起動して下さい。" + kCrLf + kCrLf + s.ServerIndexPath);
        } else {
            EditServerPath(ctx);  // throws when the editor cannot start: go on
            ended = true;
        }
    });
    if (ended) return;

    IgnoreErrors([&] { LoadHistory(ctx); });
    IgnoreErrors([&] { SortHistory(s); });
    IgnoreErrors([&] {
        if (s.AutoUpdate) {
            CheckServerAndUpdate(ctx);
        } else {
            ReadServerDate(ctx);
            ReadLocalDate(ctx);
            ctx.windows.Show(WindowId::Form1);
        }
    });
    // A step of its own, so the main window is still requested when the update check or a date
    // read above threw.
    IgnoreErrors([&] { ctx.windows.Show(WindowId::Form1); });
}

// Only the first field of the file counts; any error keeps the old value.
void LoadServerPath(Context& ctx) {
    auto& s = ctx.state;
    try {
        TextFieldReader reader(ReadAnsiTextFile(ctx.platform, ServerPathFilePath(s)));
        s.ServerIndexPath = reader.ReadTextField();
    } catch (...) {
    }
}

// A failed write is not reported: the path holds for this run, but the next start may not find it.
void SaveServerPath(Context& ctx) {
    std::u16string out;
    WriteTextLine(out, std::u16string_view(ctx.state.ServerIndexPath));
    try {
        WriteAnsiTextFile(ctx.platform, ServerPathFilePath(ctx.state), out);
    } catch (...) {
    }
}

void EditServerPath(Context& ctx) {
    std::u16string text = u"メモ帳を開きます、サーバーパスを設定して保存して下さい。";
    text += kCrLf;
    text += u"プログラムは終了します。再起動が必要です。";
    text += kCrLf + kCrLf;
    text += u"指定例：";
    text += u"\\\\" + ExampleServerHost() + u"\\" + u"K738DIR.txt";
    text += u'\u3000';
    text += u"（K738DIR.txtは固定）";
    ctx.dialogs.Inform(text);
    // Started before EndProgram on purpose: when this throws, the program is not ended, and both
    // callers depend on that, Main to go on and Command7_Click to show its message.
    ctx.platform.RunCommandLine(TextEditorCommand(ServerPathFilePath(ctx.state)));
    ctx.windows.EndProgram();
}

// From the button the program stays when the editor cannot be started.
void Command7_Click(Context& ctx) {
    try {
        EditServerPath(ctx);
    } catch (...) {
        ctx.dialogs.Inform(u"メモ帳を起動出来ませんでした。");
    }
}

}  // namespace k738
