// The settings file K738.ini and the two setting boxes.
#pragma once

#include "core/Context.h"

namespace k738 {

bool SaveSettings(Context& ctx);  // true when written
void LoadSettings(Context& ctx);
void Check1_Click(Context& ctx);  // index-status check box: the automatic update setting
void Check3_Click(Context& ctx);  // "一件処理有" check box: act on a single hit at once

}  // namespace k738
