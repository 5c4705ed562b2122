// The main window's layout: every control with its place, caption, tooltip,
// font, colour and initial state. Both front ends build Form1 from it.
#pragma once

#include "core/MainView.h"
#include "core/WindowLayout.h"

namespace k738 {

const WindowLayout& Form1Layout();
// The entry of a control (every Control has one).
const ControlLayout& Form1ControlLayout(Control control);
inline Control Form1ControlOf(const ControlLayout& entry) { return static_cast<Control>(entry.id); }

inline constexpr int kForm1Timer1IntervalMs = 2000;

}  // namespace k738
