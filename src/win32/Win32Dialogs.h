// Message boxes through MessageBoxW: the system's own buttons, icons and
// default buttons, owned by the program's active window.
#pragma once

#include <windows.h>

#include "core/Dialogs.h"

namespace k738::win32 {

// MessageBoxW's style for a message (buttons, icon, default button).
UINT MessageBoxStyle(const Message& message);
// The answer of MessageBoxW's result. An OK-only box answers OK however it
// ends; any other box that is closed, or could not be shown, answers Cancel.
Answer AnswerOf(int result, Buttons buttons);

class Win32Dialogs : public Dialogs {
public:
    Answer Show(const Message& message) override;
};

}  // namespace k738::win32
