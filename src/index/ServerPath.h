// The server-path file K738_spath.ini and the "Path" command.
#pragma once

#include <string>

#include "core/Context.h"

namespace k738 {

// Build settings (CMake cache variables).
std::u16string DefaultServerIndexPath();
std::u16string ExampleServerHost();

void LoadServerPath(Context& ctx);
void SaveServerPath(Context& ctx);
// Explains, opens the editor on the server-path file, ends the program.
// Throws when the editor cannot be started (the program then goes on).
void EditServerPath(Context& ctx);
// What the user is told when the editor cannot be started: that, and the
// file to edit by other means.
std::u16string EditorNotStartedText(const AppState& state);
void Command7_Click(Context& ctx);  // "Path" button: edit the server-path file

}  // namespace k738
