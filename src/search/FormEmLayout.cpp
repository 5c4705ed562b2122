#include "search/FormEmLayout.h"

namespace k738 {
namespace {

std::span<const ControlLayout> Controls() {
    static const ControlLayout kControls[] = {
        // The engine sets the not-found message right after the window is shown.
        {0, "Label1", ControlKind::Label, u"Label1", {120, 120, 4815, 2535}, {}, {}},
        // The pointer over it closes the window; it has no click handler.
        {1, "Command1", ControlKind::Button, u"OK", {3720, 2760, 1095, 495}, {}, {FontFace::System, 9, false}},
    };
    return kControls;
}

}  // namespace

const WindowLayout& FormEmLayout() {
    static const WindowLayout layout{u"検索終了", 5025, 3450, TitleBar::SystemMenu, Placement::ScreenCentre, true,
                                     Controls()};
    return layout;
}

}  // namespace k738
