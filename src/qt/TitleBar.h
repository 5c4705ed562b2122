// The title bar a top-level window asks the window manager for. Qt's window
// flags cannot ask an X11 manager for a title without its buttons, so on X11
// the Motif hints are written here, and written again whenever Qt rewrites
// them (each change of the window's flags, a new native window).
#pragma once

#include "core/WindowLayout.h"

class QWidget;

namespace k738::qt {

using k738::TitleBar;

// Remembers the choice on the window and sends it now and at every show.
void SetTitleBar(QWidget* window, TitleBar bar);
// Sends the remembered choice again (after Qt changed the window's flags).
void ReapplyTitleBar(QWidget* window);

// The five values of _MOTIF_WM_HINTS for a choice (FunctionsOf): flags,
// functions, decorations, input mode, status. Both the functions and the
// decorations are given, so that a manager honouring either leaves out what
// the window does not offer.
struct MotifHints {
    unsigned flags, functions, decorations, inputMode, status;
};
MotifHints MotifHintsFor(TitleBar bar);

}  // namespace k738::qt
