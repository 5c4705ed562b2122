// The Win32 windows of every room, for the window host.
#pragma once

#include "win32/Win32WindowHost.h"

namespace k738::win32 {

WindowFactory ProgramWindowFactory();

}  // namespace k738::win32
