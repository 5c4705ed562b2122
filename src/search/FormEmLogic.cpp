/*
 * Builds the not-found message and keeps Form1 hidden while Form_em is open, from its load to its
 * close.
 */
#include "search/FormEmLogic.h"

namespace k738 {

std::u16string NotFoundMessage() {
    // Two CR LF pairs end a line and leave one blank line after it.
    const std::u16string two = kCrLf + kCrLf;
    return u"発見出来ませんでした。" + two + two + u"【メニュー右上に表示されている日付を確認して下さい。】" + two +
           u"・日付より後に更新されたファイルは検索出来ません。" + two + u"★ﾃﾞｰﾀﾍﾞｰｽがおかしいのではないか？★" + two +
           u"更新したﾃﾞｰﾀﾍﾞｰｽが不良な場合は、元に戻す事が出来ます。" + two + u"メニューの【CH】を押して下さい。";
}

void Form_em_Load(Context& ctx) {
    IgnoreErrors([&] { ctx.windows.Hide(WindowId::Form1); });
}

void Form_em_Closed(Context& ctx) {
    IgnoreErrors([&] { ctx.windows.Unload(WindowId::Form_em); });
    // Guarded apart from the unload, so that an error ignored there still lets Form1 come back.
    IgnoreErrors([&] { ctx.windows.Show(WindowId::Form1); });
}

}  // namespace k738
