// The history buttons "Edit" and "Clear": both end the program, so the next
// start reads the changed file.
#pragma once

#include "core/Context.h"

namespace k738 {

void Command13_Click(Context& ctx);  // "Edit" button: edit the history file
void Command14_Click(Context& ctx);  // "Clear" button: delete the history

}  // namespace k738
