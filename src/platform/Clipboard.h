// The system clipboard. It belongs to the window system, so each front end
// provides its own.
#pragma once

#include <string>

#include "platform/PlatformError.h"

namespace k738 {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Places the text on the clipboard as plain text; throws on failure.
    virtual void SetClipboardText(const std::u16string& text) = 0;
};

}  // namespace k738
