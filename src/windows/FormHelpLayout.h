// The help window's layout, read by both front ends.
#pragma once

#include "core/WindowLayout.h"

namespace k738 {

const WindowLayout& FormHelpLayout();

}  // namespace k738
