// What the logic needs of the main window Form1. The Qt window implements it;
// tests use a recording fake.
#pragma once

#include <cstdint>
#include <string>

namespace k738 {

enum class Control {
    Command1, Command2, Command3, Command4, Command5, Command6, Command7, Command8,
    Command9, Command10, Command11, Command12, Command13, Command14, Command15,
    Command16, Command17, Command20,
    Check1, Check2, Check3, Check_frsh,
    Combo1, List1, Label_HIT, L1, L2, L_server_path,
    Option1, Option2, Option3,
    Label1_0, Label1_1, Label1_2, Label8, Frame1,
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

class MainView {
public:
    virtual ~MainView() = default;

    // Captions (labels, buttons, check boxes; the edit text of Combo1).
    virtual std::u16string Caption(Control control) const = 0;
    virtual void SetCaption(Control control, const std::u16string& text) = 0;
    virtual void SetForeColor(Control control, Rgb color) = 0;
    virtual void SetBackColor(Control control, Rgb color) = 0;

    // Check boxes and option buttons. Setting a check box state that
    // changes it runs its click handler, as a user's click would.
    virtual bool IsChecked(Control control) const = 0;
    virtual void SetChecked(Control control, bool checked) = 0;

    // Combo1's drop-down list (a sorted list; clearing it clears the edit text).
    virtual void Combo1Clear() = 0;
    virtual void Combo1AddItem(const std::u16string& text) = 0;

    // List1.
    virtual void List1Clear() = 0;
    virtual void List1AddItem(const std::u16string& text) = 0;
    virtual int List1Count() const = 0;
    virtual std::u16string List1Item(int index) const = 0;
    virtual int List1HorizontalExtent() const = 0;
    virtual void SetList1HorizontalExtent(int pixels) = 0;
    // Width of text in the window's own font, in pixels (rounded half to even).
    virtual int TextWidthInParentFont(const std::u16string& text) const = 0;

    virtual void FocusCombo1() = 0;
    virtual void RepaintNow() = 0;  // paint at once (Label_HIT during a scan)

    // Top-most state and Timer1.
    virtual void SetWindowTop() = 0;
    virtual void CancelWindowTop() = 0;  // also shows the window
    virtual void SetTimer1Enabled(bool enabled) = 0;
    virtual bool Timer1Enabled() const = 0;

    // Long operations: the window takes no input while disabled; progress
    // text is shown in Label_HIT's place by the owner of the operation.
    virtual void SetInputEnabled(bool enabled) = 0;
};

}  // namespace k738
