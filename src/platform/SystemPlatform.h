// The platform of the machine the program runs on.
#pragma once

#include <memory>

#include "platform/Platform.h"

namespace k738 {

std::unique_ptr<Platform> CreateSystemPlatform();

}  // namespace k738
