// The clipboard of the Win32 window system.
#include "win32/Win32Clipboard.h"

#include <windows.h>

#include <cstring>

namespace k738 {

void Win32Clipboard::SetClipboardText(const std::u16string& text) {
    // The clipboard needs an owner window for SetClipboardData to take the data.
    HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    bool opened = false;
    // Another program may hold the clipboard open, so up to ten tries are made with 20 ms between
    // them, about 200 ms in all.
    for (int attempt = 0; attempt < 10 && !(opened = OpenClipboard(owner)); ++attempt) Sleep(20);
    if (!opened) {
        if (owner) DestroyWindow(owner);
        throw PlatformError("cannot open the clipboard");
    }
    bool done = false;
    if (EmptyClipboard()) {
        // Includes the terminating null: three UTF-16 units need (3 + 1) * 2 = 8 bytes.
        const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
        if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
            if (void* p = GlobalLock(memory)) {
                memcpy(p, text.c_str(), bytes);
                GlobalUnlock(memory);
                done = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
            }
            // Once SetClipboardData succeeds the system owns the block, so it is freed here only
            // after a failure.
            if (!done) GlobalFree(memory);
        }
    }
    CloseClipboard();
    if (owner) DestroyWindow(owner);
    if (!done) throw PlatformError("cannot set the clipboard text");
}

}  // namespace k738
