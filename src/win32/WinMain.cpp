// K738.exe: search the local copy of the server's index of shared files,
// with the system's own windows.
#include <windows.h>

#include "app/RunProgram.h"
#include "win32/DragOut.h"
#include "win32/Win32Clipboard.h"
#include "win32/Win32Dialogs.h"
#include "win32/Win32WindowHost.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    k738::win32::OleSession ole;  // rows are dragged out through OLE
    k738::Win32Clipboard clipboard;
    k738::win32::Win32WindowHost windows;
    k738::win32::Win32Dialogs dialogs(&windows);
    k738::FrontEnd frontEnd{clipboard, dialogs, windows, [&windows] { return windows.Run(); }};
    return k738::RunProgram(frontEnd);
}
