/*
 * Turns a program message into a MessageBoxW call and the call's result into an answer. The same
 * button set shapes the style and later decides how the result is read.
 */
#include "win32/Win32Dialogs.h"

#include "win32/Win32WindowHost.h"

namespace k738::win32 {
UINT MessageBoxStyle(const Message& message) {
    UINT style = MB_SETFOREGROUND;
    switch (message.buttons) {
        case Buttons::OK: style |= MB_OK; break;
        case Buttons::OKCancel: style |= MB_OKCANCEL; break;
        case Buttons::YesNoCancel: style |= MB_YESNOCANCEL; break;
    }
    if (message.icon == Icon::Question) style |= MB_ICONQUESTION;
    switch (message.defaultButton) {
        case 1: style |= MB_DEFBUTTON2; break;
        case 2: style |= MB_DEFBUTTON3; break;
        // defaultButton counts from 0, so 1 is the second button; a value other than 1 or 2 means
        // the first.
        default: style |= MB_DEFBUTTON1; break;
    }
    return style;
}

Answer AnswerOf(int result, Buttons buttons) {
    if (buttons == Buttons::OK) return Answer::OK;  // however an OK-only box ends
    switch (result) {
        case IDOK: return Answer::OK;
        case IDYES: return Answer::Yes;
        case IDNO: return Answer::No;
        case IDCANCEL: return AnswerWhenClosed(buttons);
        // MessageBoxW returns 0 when it fails, which ends here as Cancel.
        default: return Answer::Cancel;
    }
}

Answer Win32Dialogs::Show(const Message& message) {
    HWND owner = nullptr;
    // No host, no owner named or no window for the id each leave the box without an owner.
    if (host_) {
        if (const std::optional<WindowId> window = host_->BoxOwner()) {
            if (const TopWindow* w = host_->Window(*window)) owner = w->hwnd();
        }
    }
    // Without an owner the box must not open behind a top-most window.
    const UINT style = MessageBoxStyle(message) | (owner ? 0u : static_cast<UINT>(MB_TOPMOST));
    return AnswerOf(MessageBoxW(owner, W(message.text), W(message.title), style), message.buttons);
}

}  // namespace k738::win32
