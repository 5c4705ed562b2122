// The clipboard of the window system as Qt holds it: Qt owns the clipboard
// connection of the program's windows.
#pragma once

#include "platform/Clipboard.h"

namespace k738::qt {

class QtClipboard final : public Clipboard {
public:
    void SetClipboardText(const std::u16string& text) override;
};

}  // namespace k738::qt
