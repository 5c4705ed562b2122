/*
 * Shows a text message and tells its owner, through a callback, when the user is done with it.
 * Creating the window hooks its push button with a subclass procedure, so that pointer movement
 * over the button can be seen. That movement, the title-bar close and Esc all lead to one closing
 * step, which runs the callback at most once and doesn't itself destroy the window.
 */
#include "win32/FormEmWindow.h"

#include <commctrl.h>

#include "search/FormEmLayout.h"

namespace k738::win32 {
namespace {

LRESULT CALLBACK OkProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    return reinterpret_cast<FormEmWindow*>(data)->OkMessage(hwnd, message, wParam, lParam);
}

}  // namespace

FormEmWindow::FormEmWindow(std::function<void()> closed) : TopWindow(FormEmLayout()), closed_(std::move(closed)) {
    Create();
}

void FormEmWindow::ControlCreated(ControlWindow& control) {
    if (control.layout->kind == ControlKind::Button) {
        SetWindowSubclass(control.hwnd, OkProc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
}

void FormEmWindow::SetMessage(const std::u16string& text) {
    if (const ControlWindow* label = Find("Label1")) label->SetText(text);
}

LRESULT FormEmWindow::OkMessage(HWND button, UINT message, WPARAM wParam, LPARAM lParam) {
    // No click handler: Enter, Space and clicks do nothing; the pointer closes.
    if (message == WM_MOUSEMOVE) {
        const LRESULT result = DefSubclassProc(button, message, wParam, lParam);
        // The button's own handling comes first, because the callback may unload this window; only
        // the local result is used afterwards.
        Closed();
        return result;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

void FormEmWindow::Closed() {
    if (closing_) return;
    // Set before the callback runs, so that another mouse move arriving meanwhile can't start it
    // again.
    closing_ = true;
    if (closed_) closed_();
}

LRESULT FormEmWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) {
        // The title-bar close ends like the pointer over OK; the host unloads.
        Closed();
        return 0;
    }
    return TopWindow::OnMessage(message, wParam, lParam);
}

}  // namespace k738::win32
