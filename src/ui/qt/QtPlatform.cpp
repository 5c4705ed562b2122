/*
 * Hands clipboard text to Qt's clipboard and throws PlatformError when Qt gives none.
 */
#include "ui/qt/QtPlatform.h"

#include <QClipboard>
#include <QGuiApplication>

#include "ui/qt/QtCommon.h"

namespace k738::qt {

QtClipboardPlatform::QtClipboardPlatform(std::unique_ptr<Platform> system) : system_(std::move(system)) {}

void QtClipboardPlatform::SetClipboardText(const std::u16string& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw PlatformError("no clipboard");
    // The Clipboard mode is the one a paste command reads, not the X11 mouse selection.
    clipboard->setText(Q(text), QClipboard::Clipboard);
}

}  // namespace k738::qt
