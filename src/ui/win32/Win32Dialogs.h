// Message boxes through MessageBoxW: the system's own buttons, icons and
// default buttons, owned by the program's active window.
#pragma once

#include <windows.h>

#include "core/Dialogs.h"

namespace k738::win32 {

// MessageBoxW's style for a message (buttons, icon, default button).
UINT MessageBoxStyle(const Message& message);
// The answer of MessageBoxW's result; a box that could not be shown counts
// as closed (Cancel, or OK for an OK-only box).
Answer AnswerOf(int result, Buttons buttons);

class Win32Dialogs : public Dialogs {
public:
    Answer Show(const Message& message) override;
};

}  // namespace k738::win32
