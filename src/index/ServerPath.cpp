#include "index/ServerPath.h"

#include "core/AfterSearch.h"
#include "core/Folders.h"
#include "core/TextFile.h"

namespace k738 {

std::u16string DefaultServerIndexPath() { return K738_DEFAULT_SERVER_INDEX_PATH; }
std::u16string ExampleServerHost() { return K738_EXAMPLE_SERVER_HOST; }

// Only the first field of the file counts; any error keeps the old value. A
// relative path is taken from the folder of the file, whatever folder the
// program was started from.
void LoadServerPath(Context& ctx) {
    auto& s = ctx.state;
    IgnoreErrors([&] {
        TextFieldReader reader(ReadAnsiTextFile(ctx.platform, ServerPathFilePath(s)));
        s.ServerIndexPath = ResolvedAgainst(s.ExeFolder, reader.ReadTextField(), kSystemPathRules);
    });
}

void SaveServerPath(Context& ctx) {
    std::u16string out;
    WriteTextLine(out, std::u16string_view(ctx.state.ServerIndexPath));
    IgnoreErrors([&] { WriteAnsiTextFile(ctx.platform, ServerPathFilePath(ctx.state), out); });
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
    ctx.platform.RunCommandLine(TextEditorCommand(ServerPathFilePath(ctx.state)));
    ctx.windows.EndProgram();
}

std::u16string EditorNotStartedText(const AppState& state) {
    return u"メモ帳を起動出来ませんでした。" + kCrLf + kCrLf + ServerPathFilePath(state);
}

// From the button the program stays when the editor cannot be started.
void Command7_Click(Context& ctx) {
    if (DeferWhileSearching(ctx, [&ctx] { Command7_Click(ctx); })) return;
    try {
        EditServerPath(ctx);
    } catch (...) {
        ctx.dialogs.Inform(EditorNotStartedText(ctx.state));
    }
}

}  // namespace k738
