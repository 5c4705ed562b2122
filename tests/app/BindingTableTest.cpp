// The one binding table of both front ends against the main window's layout:
// every control that takes a click is bound, except the two that have no
// event (Check2 and Option3 are only read), and every window event is bound.
#include <gtest/gtest.h>

#include <set>

#include "support/Fakes.h"
#include "windows/Form1Layout.h"
#include "app/Wiring.h"

namespace k738::test {
namespace {

TEST(BindingTable, EveryClickableControlIsBoundButThoseWithoutAnEvent) {
    TestApp app;
    const WindowHandlers h = MakeWindowHandlers(app.ctx);
    std::set<Control> clickable;
    for (const ControlLayout& entry : Form1Layout().controls) {
        switch (entry.kind) {
            case ControlKind::Button:
            case ControlKind::GraphicButton:
            case ControlKind::Check:
            case ControlKind::Option:
                clickable.insert(Form1ControlOf(entry));
                break;
            default:
                break;
        }
    }
    clickable.erase(Control::Check2);
    clickable.erase(Control::Option3);
    std::set<Control> bound;
    for (const auto& [control, handler] : h.form1.click) {
        if (handler) bound.insert(control);
    }
    EXPECT_EQ(bound, clickable);

    const bool events[] = {
        static_cast<bool>(h.form1.activate),     static_cast<bool>(h.form1.combo1KeyDown),
        static_cast<bool>(h.form1.list1Click),   static_cast<bool>(h.form1.list1Command),
        static_cast<bool>(h.form1.timer1),       static_cast<bool>(h.form1.closeRequested),
        static_cast<bool>(h.form3.paint),        static_cast<bool>(h.form3.timer1),
        static_cast<bool>(h.formEmLoad),         static_cast<bool>(h.formEmClosed),
        static_cast<bool>(h.formHelpLoad),       static_cast<bool>(h.formHelpClose),
        static_cast<bool>(h.httpE),
    };
    for (std::size_t i = 0; i < std::size(events); ++i) EXPECT_TRUE(events[i]) << "event " << i;
}

TEST(BindingTable, EveryControlOfTheMainWindowHasOneLayoutEntry) {
    std::set<Control> seen;
    for (const ControlLayout& entry : Form1Layout().controls) {
        EXPECT_TRUE(seen.insert(Form1ControlOf(entry)).second) << entry.name;
        EXPECT_EQ(&Form1ControlLayout(Form1ControlOf(entry)), &entry);
    }
    for (int c = 0; c <= static_cast<int>(Control::Frame1); ++c) {
        EXPECT_TRUE(seen.count(static_cast<Control>(c))) << c;
    }
}

}  // namespace
}  // namespace k738::test
