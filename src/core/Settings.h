// The settings file K738.ini and the two setting boxes.
#pragma once

#include "core/Context.h"

namespace k738 {

bool SaveSettings(Context& ctx);  // true when written
void LoadSettings(Context& ctx);
void Check1_Click(Context& ctx);
void Check3_Click(Context& ctx);

}  // namespace k738
