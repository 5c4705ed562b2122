// Window-manager calls of the Win32 layer used by the windows. On other
// systems the windows use their toolkit's hints instead.
#pragma once

namespace k738 {

// SetWindowPos with HWND_TOPMOST (SWP_NOMOVE | SWP_NOSIZE) or, when topMost is
// false, HWND_NOTOPMOST (adding SWP_SHOWWINDOW when show is true). Errors are ignored.
void SetWindowTopMost(void* nativeHandle, bool topMost, bool show);
// Disables the Close command of the window's system menu (and its title-bar button).
void DisableSystemMenuClose(void* nativeHandle);

}  // namespace k738
