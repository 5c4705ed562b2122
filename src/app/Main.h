// Start-up: the entry procedure, above every room it calls (core, history, index).
#pragma once

#include "core/Context.h"

namespace k738 {

// Sets the folders, reads the settings, the server path and the history,
// brings the local index in step or reads the two dates, shows Form1.
void Main(Context& ctx);

}  // namespace k738
