// The update window's layout, read by both front ends.
#pragma once

#include "core/WindowLayout.h"

namespace k738 {

const WindowLayout& Form3Layout();

inline constexpr int kForm3Timer1IntervalMs = 1000;

}  // namespace k738
