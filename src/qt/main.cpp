// K738: search the local copy of the server's index of shared files.
#include <QApplication>

#include "app/RunProgram.h"
#include "platform/RuntimeFolder.h"
#include "qt/QtClipboard.h"
#include "qt/QtCommon.h"
#include "qt/QtDialogs.h"
#include "qt/QtWindowHost.h"

int main(int argc, char** argv) {
    // Before Qt starts: without a runtime folder it warns on every start.
    k738::EnsureRuntimeFolder();
    QApplication app(argc, argv);
    // The program ends when its last window is unloaded (the window host
    // decides), not when the last visible window closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(k738::qt::ProgramIcon());

    k738::qt::QtClipboard clipboard;
    k738::qt::QtWindowHost windows;
    k738::qt::QtDialogs dialogs(&windows);
    k738::FrontEnd frontEnd{clipboard, dialogs, windows, [] { return QApplication::exec(); }};
    return k738::RunProgram(frontEnd);
}
