// The seam to the operating system. Logic code never touches files,
// processes or the code page except through these roles; code that needs one
// role takes only that one, and Platform is the machine's set of them.
// The clipboard is a seam of its own (platform/Clipboard.h).
#pragma once

#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/PathText.h"
#include "platform/PlatformError.h"
#include "platform/Programs.h"
#include "platform/TextServices.h"

namespace k738 {

class Platform : public TextServices, public FileSystem, public Programs, public Clock {
public:
    // Folder texts end with this; path rules accept '\' and '/' alike.
    static const char16_t kSeparator;
};

}  // namespace k738
