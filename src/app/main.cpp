// K738: search the local copy of the server's index of shared files.
#include <QApplication>

#include "core/AppState.h"
#include "platform/RuntimeFolder.h"
#include "platform/SystemPlatform.h"
#include "app/qt/WindowFactory.h"
#include "index/SearchTable.h"
#include "startup/Main.h"
#include "ui/qt/QtClipboard.h"
#include "ui/qt/QtCommon.h"
#include "ui/qt/QtDialogs.h"
#include "ui/qt/QtWindowHost.h"
#include "ui/Wiring.h"

int main(int argc, char** argv) {
    // Before Qt starts: without a runtime folder it warns on every start.
    k738::EnsureRuntimeFolder();
    QApplication app(argc, argv);
    // The program ends when its last window is unloaded (the window host
    // decides), not when the last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(k738::qt::ProgramIcon());

    const auto platform = k738::CreateSystemPlatform();
    k738::qt::QtClipboard clipboard;
    k738::qt::QtDialogs dialogs;
    k738::qt::QtWindowHost windows{k738::qt::ProgramWindowFactory()};
    k738::AppState state;
    k738::Context ctx{state, *platform, clipboard, dialogs, windows};
    // Stopped and joined before the state and the platform go.
    k738::SearchTableKeeper tables(*platform);
    state.SearchTables = &tables;
    windows.SetHandlers(k738::MakeWindowHandlers(ctx));

    k738::Main(ctx);
    if (!windows.AnyLoaded()) return 0;
    return QApplication::exec();
}
