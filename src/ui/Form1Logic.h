// The main window's own handlers, and the help window's.
#pragma once

#include "core/Context.h"

namespace k738 {

void Form1_Activate(Context& ctx);
void Check_frsh_Click(Context& ctx);
void Form1_Timer1(Context& ctx);
void Command20_Click(Context& ctx);  // hint
void Command3_Click(Context& ctx);   // "閉じる"
void Command4_Click(Context& ctx);   // "Help"

// Form_help.
std::u16string HelpCopyright();  // build settings
std::u16string HelpSiteAddress();
void Form_help_Load(Context& ctx);
void Form_help_Close(Context& ctx);  // "とじる"
void http_e(Context& ctx);

}  // namespace k738
