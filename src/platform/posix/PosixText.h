// ICU text services of the POSIX platform.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace k738::posix {

class IcuText {
public:
    IcuText();
    ~IcuText();
    std::u16string FromAnsi(std::string_view bytes) const;
    std::string ToAnsi(std::u16string_view text) const;
    bool IsAnsiLeadByte(unsigned char byte) const;
    std::u16string ToLower(std::u16string_view text) const;
    std::u16string ToUpper(std::u16string_view text) const;
    std::u16string ToHalfWidth(std::u16string_view text) const;
    std::u16string ToFullWidth(std::u16string_view text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace k738::posix
