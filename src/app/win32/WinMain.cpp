// K738.exe: search the local copy of the server's index of shared files,
// with the system's own windows.
#include <windows.h>

#include "app/win32/WindowFactory.h"
#include "core/AppState.h"
#include "index/SearchTable.h"
#include "startup/Main.h"
#include "platform/SystemPlatform.h"
#include "platform/win32/Win32Clipboard.h"
#include "ui/Wiring.h"
#include "ui/win32/Win32Dialogs.h"
#include "ui/win32/Win32WindowHost.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::unique_ptr<k738::Platform> platform = k738::CreateSystemPlatform();
    k738::Win32Clipboard clipboard;
    k738::win32::Win32Dialogs dialogs;
    k738::win32::Win32WindowHost windows(k738::win32::ProgramWindowFactory());
    k738::AppState state;
    k738::Context ctx{state, *platform, clipboard, dialogs, windows};
    // Stopped and joined before the state and the platform go.
    k738::SearchTableKeeper tables(*platform);
    state.SearchTables = &tables;
    windows.SetHandlers(k738::MakeWindowHandlers(ctx));

    k738::Main(ctx);
    if (!windows.AnyLoaded()) return 0;
    return windows.Run();
}
