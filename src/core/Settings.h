// The settings file K738.ini and the setting boxes.
#pragma once

#include "core/Context.h"

namespace k738 {

bool SaveSettings(Context& ctx);  // true when written
void LoadSettings(Context& ctx);
void Check1_Click(Context& ctx);  // index-status check box: the automatic update setting
void Check3_Click(Context& ctx);  // "一件処理有" check box: act on a single hit at once
void Check_aimai_Click(Context& ctx);   // "あいまい検索" check box: forgiving search
void Check_romaji_Click(Context& ctx);  // "ローマ字" check box: romaji input

}  // namespace k738
