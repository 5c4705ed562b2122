// The Win32 windows' common base: a top-level window built from a layout
// table, scaled to its monitor's dpi, and thin structs over its controls.
#pragma once

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/WindowLayout.h"

namespace k738::win32 {

inline const wchar_t* W(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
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
struct ControlWindow {
    HWND hwnd = nullptr;
    const ControlLayout* layout = nullptr;
    int commandId = 0;

    std::u16string Text() const { return TextOf(hwnd); }
    void SetText(const std::u16string& text) const { win32::SetText(hwnd, text); }
};

// Push button; the graphical kind is drawn by its window with its back colour.
struct Button : ControlWindow {};
struct CheckBox : ControlWindow {
    bool Checked() const { return SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    void SetChecked(bool on) const { SendMessageW(hwnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0); }
};
struct OptionButton : CheckBox {};
struct Label : ControlWindow {};
struct Frame : ControlWindow {};

// Editable drop-down combo box whose list the control keeps sorted.
struct ComboBox : ControlWindow {
    HWND edit = nullptr;  // its edit field
    void Clear() const;   // list and edit text
    void Add(const std::u16string& item) const;
    int Count() const { return static_cast<int>(SendMessageW(hwnd, CB_GETCOUNT, 0, 0)); }
    std::u16string Item(int index) const;
};

struct ListBox : ControlWindow {
    void Clear() const { SendMessageW(hwnd, LB_RESETCONTENT, 0, 0); }
    void Add(const std::u16string& item) const;
    int Count() const { return static_cast<int>(SendMessageW(hwnd, LB_GETCOUNT, 0, 0)); }
    std::u16string Item(int index) const;
    int Current() const { return static_cast<int>(SendMessageW(hwnd, LB_GETCURSEL, 0, 0)); }
    int Extent() const { return static_cast<int>(SendMessageW(hwnd, LB_GETHORIZONTALEXTENT, 0, 0)); }
    void SetExtent(int pixels) const { SendMessageW(hwnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(pixels), 0); }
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
    const std::vector<ControlWindow>& controls() const { return controls_; }
    HWND tooltip() const { return tooltip_; }

    // Text colour of a control, drawn by the window (labels, check boxes).
    void SetForeColor(const ControlWindow& control, COLORREF colour);
    // Back colour of a graphical button.
    void SetBackColor(const ControlWindow& control, COLORREF colour);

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
    // Called for each control once it exists (subclassing, tooltips, state).
    virtual void ControlCreated(ControlWindow&) {}
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    // A button, check box or option button was clicked, a label was clicked.
    virtual void OnCommand(const ControlWindow&, int /*notification*/) {}
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam) {
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
    void AddTooltip(const ControlWindow& control);

private:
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
    std::vector<ControlWindow> controls_;
    std::map<HWND, COLORREF> foreColours_, backColours_;
    std::function<void(TopWindow*)> reportActivation_;
};

}  // namespace k738::win32
