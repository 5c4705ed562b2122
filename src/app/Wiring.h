// Binds every window event to its handler.
#pragma once

#include "core/Context.h"
#include "windows/WindowHandlers.h"

namespace k738 {

WindowHandlers MakeWindowHandlers(Context& ctx);

}  // namespace k738
