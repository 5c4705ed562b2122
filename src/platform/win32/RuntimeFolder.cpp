/*
 * Makes no folder on Windows and returns an empty string.
 */
#include "platform/RuntimeFolder.h"

namespace k738 {

std::string EnsureRuntimeFolder() { return {}; }

}  // namespace k738
