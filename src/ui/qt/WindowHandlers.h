// What the windows call when their events happen. The program binds every
// entry to its handler (ui/qt/Wiring.cpp); tests bind only what they exercise.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <string>

#include "actions/OpenResult.h"
#include "core/MainView.h"

namespace k738::qt {

struct Form1Handlers {
    std::function<void()> activate;
    // Buttons on click; check boxes when their state changes (also in code);
    // option buttons when they become selected.
    std::map<Control, std::function<void()>> click;
    std::function<void(int keyCode)> combo1KeyDown;
    std::function<void(const std::u16string& item)> list1Click;
    // An entry of List1's context menu chosen for the item under it.
    std::function<void(const std::u16string& item, List1Command command)> list1Command;
    std::function<void()> timer1;
    // The window manager asks the window to close (no close button, but a
    // keyboard shortcut of the window manager can still ask).
    std::function<void()> closeRequested;
};

struct WindowHandlers {
    Form1Handlers form1;
    std::function<void()> formEmLoad;    // Form_em loaded, before it is shown
    std::function<void()> formEmClosed;  // pointer over OK, or its title-bar close
    std::function<void()> formHelpLoad;
    std::function<void()> formHelpClose;  // "とじる"
    std::function<void()> httpE;          // Label13
    // Builds the update window (loaded, not shown).
    std::function<QWidget*()> makeForm3;
};

}  // namespace k738::qt
