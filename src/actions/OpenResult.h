// Opening hits.
#pragma once

#include <string>
#include <string_view>

#include "core/Context.h"

namespace k738 {

bool LooksLikeFile(std::u16string_view path);
void OpenResult(Context& ctx, const std::u16string& path);
void OpenResultFolder(Context& ctx, const std::u16string& path);  // throws
// The file itself, whichever option of the result list is selected.
void OpenFileItself(Context& ctx, const std::u16string& path);
void List1_Click(Context& ctx, const std::u16string& item);  // a click on a hit: act on it
void Option1_Click(Context& ctx);  // "File Open" option selected
void Option2_Click(Context& ctx);  // "Folder Open" option selected
void Command2_Click(Context& ctx);  // "検索結果" button: open the result file

}  // namespace k738
