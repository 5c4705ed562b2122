// The Windows clipboard (plain Unicode text).
#pragma once

#include "platform/Clipboard.h"

namespace k738 {

class Win32Clipboard final : public Clipboard {
public:
    void SetClipboardText(const std::u16string& text) override;
};

}  // namespace k738
