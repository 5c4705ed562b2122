// Binds every window event to its handler.
#pragma once

#include "core/Context.h"
#include "ui/qt/WindowHandlers.h"

namespace k738::qt {

WindowHandlers MakeWindowHandlers(Context& ctx);

}  // namespace k738::qt
