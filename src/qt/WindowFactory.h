// The Qt windows of every room, for the window host.
#pragma once

#include "qt/QtWindowHost.h"

namespace k738::qt {

WindowFactory ProgramWindowFactory();

}  // namespace k738::qt
