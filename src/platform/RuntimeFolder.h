// The per-user runtime folder that desktop toolkits expect (XDG_RUNTIME_DIR).
#pragma once

#include <string>

namespace k738 {

// When the environment names no runtime folder, makes a private one (mode
// 0700, owned by the user) in the temporary folder and names it there, so
// the toolkit starts without a warning. Returns the folder named in the
// environment afterwards (empty when none could be made, or on Windows,
// which has no such folder).
std::string EnsureRuntimeFolder();

}  // namespace k738
