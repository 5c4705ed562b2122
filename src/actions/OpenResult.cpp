#include "actions/OpenResult.h"

#include "actions/TempFolder.h"
#include "core/Folders.h"
#include "text/Utf8.h"

namespace k738 {

namespace {

const std::u16string kFolderQuestion = u"この項目はフォルダです。フォルダを開きますか？";
const std::u16string kFolderQuestionTitle = u"確認";
const std::u16string kCannotOpen = u"このファイルまたは、フォルダが開けません。";
const std::u16string kSearchFirst = u"ファイルを検索して下さい。";

std::u16string FileMissingText() {
    return u"ファイルが見つかりません。" + kCrLf + kCrLf +
           u"TORVAサーバーのデータが更新された後に削除された可能性があります。" + kCrLf + kCrLf +
           u"上記原因であれば、次回データ更新後正常表示されます。";
}

}  // namespace

bool LooksLikeFile(std::u16string_view path) {
    const auto name = LastComponent(path);
    // The last four characters; a surrogate pair is one character.
    std::size_t start = name.size();
    for (int count = 0; count < 4 && start > 0; ++count) start -= LastCodePointLength(name, start);
    return start < name.size() && name[start] == u'.';
}

// A file's folder keeps its trailing separator; a name without one gives the empty text.
void OpenResultFolder(Context& ctx, const std::u16string& path) {
    const auto folder = LooksLikeFile(path) ? path.substr(0, path.size() - LastComponent(path).size()) : path;
    ctx.platform.RunCommandLine(FolderWindowCommand(folder));
}

void OpenResult(Context& ctx, const std::u16string& path) {
    try {
        if (ctx.state.FolderOpenMode && !ctx.state.ForceFileOpen) {
            OpenResultFolder(ctx, path);
            return;
        }
        ctx.state.ForceFileOpen = false;
        if (LooksLikeFile(path)) {
            if (ctx.platform.FirstMatchName(path, MatchKinds::OrdinaryFiles).empty()) {
                ctx.dialogs.Inform(FileMissingText());
                return;
            }
            // The shell's result code is not examined.
            ctx.platform.ShellOpen(path, ctx.platform.EnvironmentValue(u"windir"));
        } else {
            const Message question{kFolderQuestion, Buttons::OKCancel, Icon::Question, 1, kFolderQuestionTitle};
            if (ctx.dialogs.Show(question) == Answer::OK) OpenResultFolder(ctx, path);
        }
    } catch (...) {
        ctx.dialogs.Inform(kCannotOpen);
    }
}

void OpenFileItself(Context& ctx, const std::u16string& path) {
    ctx.state.ForceFileOpen = true;
    OpenResult(ctx, path);  // clears ForceFileOpen before anything can fail
}

void List1_Click(Context& ctx, const std::u16string& item) {
    IgnoreErrors([&] {
        if (ctx.MainWindow().IsChecked(Control::Option3)) {
            CopyResultToTemp(ctx, item);
        } else {
            OpenResult(ctx, item);
        }
    });
}

void Option1_Click(Context& ctx) { ctx.state.FolderOpenMode = false; }
void Option2_Click(Context& ctx) { ctx.state.FolderOpenMode = true; }

void Command2_Click(Context& ctx) {
    IgnoreErrors([&] {
        const auto resultFile = ResultFilePath(ctx.state);
        if (ctx.platform.FirstMatchName(resultFile, MatchKinds::OrdinaryFiles).empty()) {
            ctx.dialogs.Inform(kSearchFirst);
            return;
        }
        OpenFileItself(ctx, resultFile);
    });
}

}  // namespace k738
