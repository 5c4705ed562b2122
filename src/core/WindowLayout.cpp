#include "core/WindowLayout.h"

namespace k738 {

TitleBarFunctions FunctionsOf(TitleBar bar) {
    switch (bar) {
        case TitleBar::CaptionOnly: return {};
        case TitleBar::SystemMenu: return {.systemMenu = true, .close = true, .minimise = true};
        case TitleBar::SystemMenuNoClose: return {.systemMenu = true};
    }
    return {};
}

const ControlLayout* WindowLayout::Find(std::string_view name) const {
    for (const ControlLayout& c : controls) {
        if (name == c.name) return &c;
    }
    return nullptr;
}

const ControlLayout* WindowLayout::Find(int id) const {
    for (const ControlLayout& c : controls) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

}  // namespace k738
