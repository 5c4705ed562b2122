// The Win32 windows' common base: a top-level window built from a layout
// table, scaled to its monitor's dpi, and thin structs over its controls.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/WindowLayout.h"

namespace k738::win32 {

inline const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
// The units of a part of a text (not ended by a null).
inline const wchar_t* W(std::u16string_view text) { return reinterpret_cast<const wchar_t*>(text.data()); }
inline std::u16string U(const wchar_t* text, std::size_t size) {
    return std::u16string(reinterpret_cast<const char16_t*>(text), size);
}

// Dots per inch of the window's monitor (the system's before it exists).
int DpiOf(HWND window);

// The icon of the program's resources (the generated drawing).
HICON ProgramIcon(int size);

// The control font of a layout entry at the given dpi; fonts are shared.
HFONT LayoutFont(const FontSpec& font, int dpi);

// Text of a window, and setting it.
std::u16string TextOf(HWND window);
void SetText(HWND window, const std::u16string& text);

// One control of a window: its handle and the layout entry it was built from.
// Each kind below owns its events: the window hands a control its own
// notifications, and the control calls what its owner gave it.
struct ControlWindow {
    HWND hwnd = nullptr;
    const ControlLayout* layout = nullptr;
    int commandId = 0;

    virtual ~ControlWindow() = default;
    std::u16string Text() const { return TextOf(hwnd); }
    void SetText(const std::u16string& text) const { win32::SetText(hwnd, text); }

    // Once the control exists (subclassing).
    virtual void Attached() {}
    // A notification code of WM_COMMAND from the control.
    virtual void Notified(int /*code*/) {}
    // WM_DRAWITEM for an owner-drawn control; false: not drawn here.
    virtual bool Draw(const DRAWITEMSTRUCT& /*item*/) { return false; }
};

// Runs an event's function from a copy: the event may destroy its control.
template <class Function, class... Args>
void Raise(const Function& function, Args&&... args) {
    if (!function) return;
    const Function copy = function;
    copy(std::forward<Args>(args)...);
}

// Push button; the graphical kind is drawn by its window with its back colour.
struct Button : ControlWindow {
    std::function<void()> onClick;
    void Notified(int code) override {
        if (code == BN_CLICKED) Raise(onClick);
    }
};

// A check box: onClick when the user changes it.
struct CheckBox : Button {
    bool Checked() const { return SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool on) const { SendMessageW(hwnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
};

struct OptionGroup;

// An option button of a group (option buttons in a row of the layout).
struct OptionButton : CheckBox {
    OptionGroup* group = nullptr;
    void Notified(int code) override;
};

// The options of one group: exactly one is selected; onSelect runs when an
// option becomes the selected one, by a click or in code.
struct OptionGroup {
    std::vector<OptionButton*> options;
    OptionButton* selected = nullptr;
    std::function<void(OptionButton& option)> onSelect;

    void Select(OptionButton& option);
    // Clears option in code (no option is then selected): nothing runs.
    void Clear(OptionButton& option);
};

struct Label : ControlWindow {};

// A label that acts on a click.
struct LinkLabel : Label {
    std::function<void()> onClick;
    void Notified(int code) override {
        if (code == STN_CLICKED) Raise(onClick);
    }
};

struct Frame : ControlWindow {};

// Editable drop-down combo box whose list the control keeps sorted; Enter
// in its edit field (any modifiers) is onEnter and puts nothing into the box.
struct ComboBox : ControlWindow {
    HWND edit = nullptr;  // its edit field
    std::function<void()> onEnter;
    // The user changed the edit text (typing, pasting) or chose an item.
    std::function<void()> onChange;
    void Notified(int code) override {
        if (code == CBN_EDITCHANGE || code == CBN_SELCHANGE) Raise(onChange);
    }

    void Clear() const;   // list and edit text
    void Add(const std::u16string& item) const;
    int Count() const { return static_cast<int>(SendMessageW(hwnd, CB_GETCOUNT, 0, 0)); }
    std::u16string Item(int index) const;

    void Attached() override;
    LRESULT EditMessage(UINT message, WPARAM wParam, LPARAM lParam);
};

// A no-data list box: it holds only a number of rows, which its owner draws
// (onDraw) from rows kept elsewhere. Ctrl and Shift with a click add rows to
// the selection. onActivate for a plain click on an item and for Enter or
// Space on the current one; onMenu for the context menu over an item
// (the right button, or the menu key: then at the current item's middle).
// With onDrag, a press on an item without Ctrl or Shift selects it unless it
// is selected already; moving past the system's drag distance before the
// release is onDrag with the selected rows, a release before that is the
// plain click (the item alone selected).
struct ListBox : ControlWindow {
    std::function<void(int index)> onActivate;
    std::function<void(int index, POINT screen)> onMenu;
    std::function<void(const DRAWITEMSTRUCT& item)> onDraw;
    std::function<void(const std::vector<int>& rows)> onDrag;

    void Clear() const { SendMessageW(hwnd, LB_RESETCONTENT, 0, 0); }
    void SetCount(int rows) const { SendMessageW(hwnd, LB_SETCOUNT, static_cast<WPARAM>(rows), 0); }
    int Count() const { return static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0)); }
    // The row with the focus (the caret of the selection), or -1.
    int Current() const;
    // The selected rows, in order; a right click on a row outside them
    // makes it the only one.
    std::vector<int> Selected() const;
    void SelectOnly(int row) const;
    int Extent() const { return static_cast<int>(SendMessageW(hwnd, LB_GETHORIZONTALEXTENT, 0, 0)); }
    void SetExtent(int pixels) const { SendMessageW(hwnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels), 0); }

    void Attached() override;
    bool Draw(const DRAWITEMSTRUCT& item) override;
    LRESULT Message(UINT message, WPARAM wParam, LPARAM lParam);

private:
    bool HoldForDrag(LPARAM at);
    void EndHold();

    bool pressed_ = false;  // the left button went down inside
    int held_ = -1;         // the item pressed while a drag may start, or -1
    POINT heldAt_{};
};

// A top-level window of the program.
class TopWindow {
public:
    explicit TopWindow(const WindowLayout& layout);
    virtual ~TopWindow();
    TopWindow(const TopWindow&) = delete;
    TopWindow& operator=(const TopWindow&) = delete;

    // Creates the window (hidden) and every control of its layout.
    void Create();
    HWND hwnd() const { return hwnd_; }
    const WindowLayout& layout() const { return layout_; }
    int dpi() const { return dpi_; }
    int Px(int twips) const { return TwipsToPixels(twips, dpi_); }

    const ControlWindow* Find(const char* name) const;
    const ControlWindow* FindById(int id) const;
    // The control of a layout entry as its kind's class (nullptr: none such).
    template <class Kind>
    Kind* Get(const char* name) const {
        return dynamic_cast<Kind*>(const_cast<ControlWindow*>(Find(name)));
    }
    template <class Kind>
    Kind* GetById(int id) const {
        return dynamic_cast<Kind*>(const_cast<ControlWindow*>(FindById(id)));
    }
    const std::vector<std::unique_ptr<ControlWindow>>& controls() const { return controls_; }
    HWND tooltip() const { return tooltip_; }

    // Text colour of a control, drawn by the window (labels, check boxes).
    void SetForeColor(const ControlWindow& control, COLORREF colour);
    // Back colour of a graphical button.
    void SetBackColor(const ControlWindow& control, COLORREF colour);

    // A sizable window's client area in pixels (at least its layout's).
    void SetClientSize(int width, int height);

    // SetWindowPos with HWND_TOPMOST, or HWND_NOTOPMOST (showing the window).
    void SetWindowTop();
    void CancelWindowTop();
    bool IsVisible() const { return hwnd_ && IsWindowVisible(hwnd_); }
    void Show();
    void Hide();

    // The window of a message's handle, if it is one of ours.
    static TopWindow* Of(HWND window);

    // Told whenever the active window changes from or to this one: the window
    // of ours that is active now, or none (another program's, or nothing).
    void ReportActivation(std::function<void(TopWindow* active)> report) { reportActivation_ = std::move(report); }

protected:
    // Called for each control once it exists (its events, subclassing).
    virtual void ControlCreated(ControlWindow&) {}
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // Esc in the window (the dialog navigation's cancel).
    virtual void OnCancel() {}
    // The user finished moving or sizing the window.
    virtual void OnSized() {}
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    void AddTooltip(const ControlWindow& control);

private:
    ControlWindow* OfCommand(int id, HWND control) const;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Layout();  // places, sizes and fonts at the current dpi
    void FitClientArea();
    void DrawGraphicButton(const DRAWITEMSTRUCT& item);
    LRESULT ColourStatic(HDC dc, HWND control);

    const WindowLayout& layout_;
    HWND hwnd_ = nullptr;
    HWND tooltip_ = nullptr;
    HWND focus_ = nullptr;  // the control with the focus when the window was last active
    int dpi_ = 96;
    int extraWidth_ = 0, extraHeight_ = 0;  // pixels a sizable window is larger than laid out
    std::vector<std::unique_ptr<ControlWindow>> controls_;
    std::vector<std::unique_ptr<OptionGroup>> groups_;
    std::map<HWND, COLORREF> foreColours_, backColours_;
    std::function<void(TopWindow*)> reportActivation_;
};

}  // namespace k738::win32
